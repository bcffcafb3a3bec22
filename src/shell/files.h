#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

// The whole file as bytes when a file of that name exists, else the empty
// text. Throws tv::Failure when it exists but cannot be read.
std::string GetFileText(const std::filesystem::path& path);

// Replaces a file's bytes in one step: they go to a new file in the same
// folder, which then takes the old one's place, so a failure at any point
// leaves the old file whole. Throws tv::Failure saying what failed.
void saveFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace tv
