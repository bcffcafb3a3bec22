#pragma once

#include "platform/key_value_store.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <string>

namespace tv::platform::qt {

// The settings as an INI file whose values read as typed (settings_file.h),
// under the group "Settings". Every write is synced to disk before it
// returns, so a crash loses no setting; the file is replaced whole, so a
// failed write leaves the old one. A file that cannot be written keeps the
// values for this run and is told once, until a write succeeds again.
class QtSettingsStore final : public KeyValueStore {
public:
    explicit QtSettingsStore(const QString& filePath);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    QString fileName() const { return m_settings.fileName(); }

    // Where a failure to save is told; one that came before is told at once.
    void setFailureNotice(std::function<void(const std::string&)> notice);

private:
    void tellFailure();

    QSettings m_settings;
    std::function<void(const std::string&)> m_notice;
    bool m_failing = false; // the last write did not reach the file
    bool m_told = false;
};

} // namespace tv::platform::qt
