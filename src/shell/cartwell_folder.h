#pragma once

#include <string>

namespace tv {

// The playout system's folder when the settings name none: where Cartwell
// installs itself on Windows; elsewhere "cartwell" in the home folder, or in
// the current folder when `homeFolder` is empty.
std::string defaultCartwellPath(const std::string& homeFolder);

} // namespace tv
