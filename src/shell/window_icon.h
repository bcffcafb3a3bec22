#pragma once

#include "platform/desktop.h"
#include "shell/program_folder.h"

#include <string>

namespace tv {

// The window's icon, which tells the servers' state at a glance.
class WindowIcon final {
public:
    WindowIcon(platform::Desktop& desktop, const ProgramFolder& folder) : m_desktop(desktop), m_folder(folder) {}

    // From an .ico file of the program folder, such as "icons/start.ico".
    void set(const std::string& relative) { m_desktop.setWindowIcon(m_folder.file(relative).string()); }

private:
    platform::Desktop& m_desktop;
    const ProgramFolder& m_folder;
};

} // namespace tv
