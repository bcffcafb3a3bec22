#pragma once

#include "platform/key_value_store.h"

#include <QString>

#include <map>
#include <string>

namespace tv::platform::qt {

// Secrets in a file that only its owner may read or write (mode 0600), for
// when no credential store answers. One "key=value" line per secret, both
// percent-encoded; the file is replaced whole at every write.
class OwnerOnlyFileStore final : public KeyValueStore {
public:
    explicit OwnerOnlyFileStore(QString filePath);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key);

    const QString& filePath() const { return m_path; }

private:
    void load();
    void save() const;

    QString m_path;
    bool m_loaded = false;
    std::map<std::string, std::string> m_values;
};

} // namespace tv::platform::qt
