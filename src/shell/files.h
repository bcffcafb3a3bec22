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

// Makes the file, empty, when there is none, readable by its owner alone; a
// file that others could read or write is closed to them. Silent: a file it
// cannot make or change is left as it is.
void keepToOwner(const std::filesystem::path& path);

// Appends `bytes` to the file in one write, making the file for its owner
// alone when there is none, and returns when they are on the disk. Throws
// tv::Failure saying what failed.
void appendDurably(const std::filesystem::path& path, std::string_view bytes);

} // namespace tv
