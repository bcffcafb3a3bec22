#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tv::bench {

// Starts the real program on the run's folder (its trackvane.ini, its program
// folder "program"), on the X display when there is one, with `extra`
// arguments after those. Its passwords stay out of the desktop's credential
// store: it reads them from the folder's trackvane.secrets.
pid_t startProgram(const std::string& program, const std::filesystem::path& folder,
                   const std::vector<std::string>& extra = {});
// Ends a process the benchmark started (SIGTERM, as a logout sends) and waits for it.
void stop(pid_t pid);

} // namespace tv::bench
