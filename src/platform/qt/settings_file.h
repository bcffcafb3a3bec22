#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace tv::platform::qt {

// The settings file's text: INI "[Group]" and "key=value" lines whose values
// read as they were typed (see settings_file.cpp). A change rewrites only the
// value on its key's line, or adds a line at the end of the key's group;
// every other byte of the text stays as it was.
class SettingsFile final {
public:
    explicit SettingsFile(QByteArray text = {});

    // `key` is "Group/name". nullopt when no line holds it, or its line holds
    // Qt's @Invalid().
    std::optional<std::string> value(const QString& key) const;
    void setValue(const QString& key, const std::string& value);

    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
};

} // namespace tv::platform::qt
