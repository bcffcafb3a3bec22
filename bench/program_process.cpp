#include "program_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace tv::bench {

pid_t startProgram(const std::string& program, const std::filesystem::path& folder,
                   const std::vector<std::string>& extra)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") != nullptr ? "xcb" : "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackvane-bench-bus", 1);
        const std::string settingsArg = (folder / "trackvane.ini").string();
        const std::string folderArg = (folder / "program").string();
        std::vector<const char*> args{program.c_str(), "--settings-file", settingsArg.c_str(), "--program-folder",
                                      folderArg.c_str()};
        for (const std::string& arg : extra)
            args.push_back(arg.c_str());
        args.push_back(nullptr);
        execv(program.c_str(), const_cast<char* const*>(args.data()));
        std::perror("exec");
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    int status = 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
}

} // namespace tv::bench
