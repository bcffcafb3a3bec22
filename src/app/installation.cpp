#include "app/installation.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <system_error>

namespace tv::app {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const QString& text)
{
    return fs::path(QFile::encodeName(text).toStdString());
}

} // namespace

fs::path chooseProgramFolder(const std::optional<std::string>& given, const fs::path& executableFolder,
                             const fs::path& userFolder)
{
    if (given)
        return fs::absolute(fs::path(*given));
    std::error_code error;
    if (fs::exists(executableFolder / "icons" / "start.ico", error))
        return executableFolder;
    const fs::path shipped = executableFolder.parent_path() / "share" / "trackvane";
    if (!fs::is_directory(shipped, error))
        return executableFolder;
    seedProgramFolder(shipped, userFolder);
    return userFolder;
}

void seedProgramFolder(const fs::path& shipped, const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    for (auto entry = fs::recursive_directory_iterator(shipped, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        const fs::path target = folder / fs::relative(entry->path(), shipped);
        std::error_code ignored;
        if (entry->is_directory(ignored))
            fs::create_directories(target, ignored);
        else if (!fs::exists(target, ignored))
            fs::copy_file(entry->path(), target, ignored); // a file that cannot be copied is missed, not fatal
    }
}

std::string desktopExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\"; // the quoting's backslash, doubled by the file's escape
        if (c == '\\')
            quoted += "\\\\";
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + '"';
}

Installation installationFor(const CommandLine& line)
{
    const QString name = platform::qt::applicationBaseName();
    const QString settingsFile = line.settingsFile ? QFile::decodeName(line.settingsFile->c_str()) : QString();
    const fs::path userFolder =
        pathOf(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) / name.toStdString();
    Installation installation{platform::qt::StoreLocations::forApplication(name, settingsFile),
                              platform::qt::defaultEnvironment(name),
                              chooseProgramFolder(line.programFolder, pathOf(QCoreApplication::applicationDirPath()),
                                                  userFolder),
                              desktopExecArgument(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString())};
    if (line.settingsFile)
        installation.command += " --settings-file " + desktopExecArgument(fs::absolute(*line.settingsFile).string());
    if (line.programFolder)
        installation.command += " --program-folder " + desktopExecArgument(installation.programFolder.string());
    return installation;
}

} // namespace tv::app
