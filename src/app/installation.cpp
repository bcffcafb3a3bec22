#include "app/installation.h"

#include <QCoreApplication>
#include <QFile>

namespace tv::app {

Installation installationFor(const CommandLine& line)
{
    const QString name = platform::qt::applicationBaseName();
    const QString settingsFile = line.settingsFile ? QFile::decodeName(line.settingsFile->c_str()) : QString();
    const QString folder = line.programFolder ? QFile::decodeName(line.programFolder->c_str())
                                              : QCoreApplication::applicationDirPath();
    return {platform::qt::StoreLocations::forApplication(name, settingsFile), platform::qt::defaultEnvironment(name),
            std::filesystem::absolute(std::filesystem::path(QFile::encodeName(folder).toStdString()))};
}

} // namespace tv::app
