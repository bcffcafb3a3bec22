#include "shell/cartwell_folder.h"

namespace tv {

std::string defaultCartwellPath([[maybe_unused]] const std::string& homeFolder)
{
#ifdef _WIN32
    return "c:\\program files\\cartwellv3b";
#else
    return homeFolder.empty() ? std::string("cartwell") : homeFolder + "/cartwell";
#endif
}

} // namespace tv
