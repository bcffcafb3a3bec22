#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tv::test {

// One played-log line as the playout system writes it: TAB separated, the
// artist third, the title fourth, the category path last, CR LF at the end.
inline std::string playedLogLine(const std::string& artist, const std::string& title,
                                 const std::string& categories = "MUSIC/POP")
{
    return "21:00:00\t1\t" + artist + "\t" + title + "\t180\t" + categories + "\r\n";
}

// Appends bytes to a log, making its folder first.
inline void appendToLog(const std::filesystem::path& log, const std::string& bytes)
{
    std::filesystem::create_directories(log.parent_path());
    std::ofstream(log, std::ios::binary | std::ios::app) << bytes;
}

} // namespace tv::test
