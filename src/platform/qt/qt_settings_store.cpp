#include "platform/qt/qt_settings_store.h"

#include "platform/qt/qt_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tv::platform::qt {
namespace {

QString settingsKey(const std::string& key)
{
    return QStringLiteral("Settings/") + QString::fromStdString(key);
}

} // namespace

QtSettingsStore::QtSettingsStore(const QString& filePath) : m_path(filePath)
{
    const std::optional<QByteArray> text = readFile();
    m_file = SettingsFile(text.value_or(QByteArray()));
    // A file that is there but cannot be read is never written over.
    m_failing = !text;
}

std::optional<std::string> QtSettingsStore::read(const std::string& key)
{
    return m_file.value(settingsKey(key));
}

void QtSettingsStore::write(const std::string& key, const std::string& value)
{
    std::erase_if(m_unsaved, [&key](const auto& change) { return change.first == key; });
    m_unsaved.emplace_back(key, value);
    // The file as it is now, so that lines edited by hand meanwhile stay.
    const std::optional<QByteArray> onDisk = readFile();
    if (onDisk)
        m_file = SettingsFile(*onDisk);
    for (const auto& [unsavedKey, unsavedValue] : m_unsaved)
        m_file.setValue(settingsKey(unsavedKey), unsavedValue);
    m_failing = !onDisk || (m_file.text() != *onDisk && !save(m_file.text()));
    if (!m_failing) {
        m_unsaved.clear();
        m_told = false;
    }
    tellFailure();
}

std::optional<QByteArray> QtSettingsStore::readFile() const
{
    QFile file(m_path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

// QSaveFile writes a temporary file beside the settings and renames it over
// them once synced, keeping the file's permissions. Its commit does not see a
// buffered write that fails (a full disk), so the text is flushed first.
bool QtSettingsStore::save(const QByteArray& text) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() && file.commit();
}

void QtSettingsStore::setFailureNotice(std::function<void(const std::string&)> notice)
{
    m_notice = std::move(notice);
    tellFailure();
}

void QtSettingsStore::tellFailure()
{
    if (!m_failing || m_told || !m_notice)
        return;
    m_told = true;
    m_notice("The settings cannot be saved to " + toBytes(m_path) + ": changes last only until Trackvane ends.");
}

} // namespace tv::platform::qt
