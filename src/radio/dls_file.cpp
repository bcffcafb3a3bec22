#include "radio/dls_file.h"

#include "shell/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace tv {

std::string dlsFileContent(const RadioText& text, bool plus)
{
    std::string content;
    if (plus) {
        content += "##### parameters { #####\n";
        content += "DL_PLUS=1\n";
        content += std::string("DL_PLUS_ITEM_TOGGLE=") + (text.toggle ? "1" : "0") + '\n';
        content += std::string("DL_PLUS_ITEM_RUNNING=") + (text.running ? "1" : "0") + '\n';
        for (const RadioTag& tag : text.tags)
            content += "DL_PLUS_TAG=" + std::to_string(tag.type) + ' ' + std::to_string(tag.start) + ' ' +
                       std::to_string(tag.length - 1) + '\n';
        content += "##### parameters } #####\n";
    }
    content += text.bytes;
    content += '\n';
    return content;
}

std::string writeDlsFile(const std::filesystem::path& file, std::string_view content)
{
    try {
        saveFileAtomically(file, content);
    } catch (const std::exception& failure) {
        return "The Dynamic Label file " + file.string() + " could not be written: " + failure.what();
    }
    std::filesystem::path request = file;
    request += ".REQUEST_DLS_REREAD";
    errno = 0;
    std::FILE* touched = std::fopen(request.string().c_str(), "ab");
    if (!touched)
        return "The Dynamic Label file " + file.string() + " was written, but " + request.string() +
               " could not be made: " + std::strerror(errno);
    std::fclose(touched);
    // An existing request file is touched too, for encoders that watch its time.
    std::error_code ignored;
    std::filesystem::last_write_time(request, std::filesystem::file_time_type::clock::now(), ignored);
    return {};
}

} // namespace tv
