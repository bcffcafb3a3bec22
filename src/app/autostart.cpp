#include "app/autostart.h"

#include "shell/failure.h"
#include "shell/files.h"

#include <QFile>
#include <QStandardPaths>

#include <system_error>

namespace tv::app {

Autostart::Autostart(std::filesystem::path entry, std::string command)
    : m_entry(std::move(entry)), m_command(std::move(command))
{
}

std::filesystem::path Autostart::entryFor(const std::string& applicationName)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(QFile::encodeName(config).toStdString()) / "autostart" / (applicationName + ".desktop");
}

bool Autostart::on() const
{
    std::error_code error;
    return std::filesystem::exists(m_entry, error);
}

std::string Autostart::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Trackvane\n"
           "Comment=Publishes what the station plays now\n"
           "Exec=" + m_command + "\n"
           "Icon=trackvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string Autostart::set(bool on) const
{
    std::error_code error;
    if (!on) {
        std::filesystem::remove(m_entry, error);
        return error ? error.message() : std::string();
    }
    std::filesystem::create_directories(m_entry.parent_path(), error);
    try {
        saveFileAtomically(m_entry, entryText());
    } catch (const Failure& failure) {
        return failure.description();
    }
    return {};
}

} // namespace tv::app
