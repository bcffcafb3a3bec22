#include "shell/program_folder.h"

#include <system_error>

namespace tv {

bool ProgramFolder::diagnosticsOn() const
{
#ifdef _WIN32
    const std::filesystem::path marker = "c:\\ocxok.txt";
#else
    const std::filesystem::path marker = file("ocxok.txt");
#endif
    std::error_code ignored;
    return std::filesystem::exists(marker, ignored);
}

} // namespace tv
