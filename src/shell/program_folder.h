#pragma once

#include <filesystem>
#include <string>

namespace tv {

// The program's own folder: its icons, templates, pages and log files.
class ProgramFolder final {
public:
    explicit ProgramFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& path() const { return m_folder; }
    // A file or folder of the program folder, such as "icons/start.ico".
    std::filesystem::path file(const std::string& relative) const { return m_folder / relative; }
    // The diagnostic switch: while its marker file exists, routines show the
    // failures they otherwise pass over in silence.
    bool diagnosticsOn() const;

private:
    std::filesystem::path m_folder;
};

} // namespace tv
