#include "platform/qt/qt_settings_store.h"

#include "platform/qt/qt_text.h"
#include "platform/qt/settings_file.h"

#include <QByteArray>

namespace tv::platform::qt {
namespace {

QString settingsKey(const std::string& key)
{
    return QStringLiteral("Settings/") + QString::fromStdString(key);
}

} // namespace

QtSettingsStore::QtSettingsStore(const QString& filePath) : m_settings(filePath, settingsFileFormat())
{
}

std::optional<std::string> QtSettingsStore::read(const std::string& key)
{
    const QVariant value = m_settings.value(settingsKey(key));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return toBytes(value.toString());
}

void QtSettingsStore::write(const std::string& key, const std::string& value)
{
    // Text stays readable in the file; bytes that are not UTF-8 (a Windows-1252
    // text, say) are stored as bytes so that they come back unchanged.
    if (isUtf8(value))
        m_settings.setValue(settingsKey(key), QString::fromStdString(value));
    else
        m_settings.setValue(settingsKey(key), QByteArray::fromStdString(value));
    m_settings.sync();
    m_failing = m_settings.status() == QSettings::AccessError;
    if (!m_failing)
        m_told = false;
    tellFailure();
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
    m_notice("The settings cannot be saved to " + toBytes(m_settings.fileName()) +
             ": changes last only until Trackvane ends.");
}

} // namespace tv::platform::qt
