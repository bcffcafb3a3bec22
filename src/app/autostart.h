#pragma once

#include <filesystem>
#include <string>

namespace tv::app {

// The user's autostart entry for the desktop session: while it exists, the
// session starts the program when the user logs in.
class Autostart final {
public:
    // `command`: the entry's Exec value, as Installation::command gives it.
    Autostart(std::filesystem::path entry, std::string command);
    // ~/.config/autostart/<name>.desktop, or where the desktop says.
    static std::filesystem::path entryFor(const std::string& applicationName);

    bool on() const;
    // Writes or removes the entry; empty when done, else why not.
    std::string set(bool on) const;
    std::string entryText() const;

private:
    std::filesystem::path m_entry;
    std::string m_command;
};

} // namespace tv::app
