#pragma once

#include "platform/key_value_store.h"

#include <QSettings>
#include <QString>

namespace tv::platform::qt {

// The settings as an INI file, under the group "Settings". Every write is
// synced to disk before it returns, so a crash loses no setting.
class QtSettingsStore final : public KeyValueStore {
public:
    explicit QtSettingsStore(const QString& filePath);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    QString fileName() const { return m_settings.fileName(); }

private:
    QSettings m_settings;
};

} // namespace tv::platform::qt
