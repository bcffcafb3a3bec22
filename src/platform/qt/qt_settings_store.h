#pragma once

#include "platform/key_value_store.h"
#include "platform/qt/settings_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv::platform::qt {

// The settings as an INI file whose values read as typed (settings_file.h),
// under the group "Settings". The file is written only when a value changes,
// and then only that value's line, so what the operator wrote by hand stays.
// Every write is synced to disk before it returns, so a crash loses no
// setting; the file is replaced whole, so a failed write leaves the old one.
// A file that cannot be written keeps the values for this run and is told
// once, until a write succeeds again.
class QtSettingsStore final : public KeyValueStore {
public:
    explicit QtSettingsStore(const QString& filePath);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    QString fileName() const { return m_path; }

    // Where a failure to save is told; one that came before is told at once.
    void setFailureNotice(std::function<void(const std::string&)> notice);

private:
    // The file's bytes: empty when there is none, nullopt when it cannot be read.
    std::optional<QByteArray> readFile() const;
    bool save(const QByteArray& text) const;
    void tellFailure();

    QString m_path;
    SettingsFile m_file;
    // Changes the file does not hold yet, in the order they were made.
    std::vector<std::pair<std::string, std::string>> m_unsaved;
    std::function<void(const std::string&)> m_notice;
    bool m_failing = false; // the last write did not reach the file
    bool m_told = false;
};

} // namespace tv::platform::qt
