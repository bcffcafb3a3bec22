#pragma once

#include "radio/radio_text.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

// The Dynamic Label file ODR-PadEnc reads: with DL Plus, its parameter block
// (item toggle, item running, a tag per field) and then the text, UTF-8, one line.
std::string dlsFileContent(const RadioText& text, bool plus);

// Writes the file in one step (a new file in its folder renamed over it), then
// touches "<file>.REQUEST_DLS_REREAD" so the encoder reads it at once. Returns
// what failed, for the activity log, or the empty text.
std::string writeDlsFile(const std::filesystem::path& file, std::string_view content);

} // namespace tv
