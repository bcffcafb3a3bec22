#include "radio/dynamic_ps.h"

#include "shell/charsets.h"

#include <algorithm>

namespace tv {
namespace {

constexpr std::size_t kFrameLength = 8;

// The text's characters, each as its bytes.
std::vector<std::string_view> charactersOf(std::string_view text, RadioCharset charset)
{
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        if (charset == RadioCharset::Utf8)
            length = std::max<std::size_t>(1, charsets::utf8SequenceLength(text, i));
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

std::string centred(const std::vector<std::string_view>& characters)
{
    const std::size_t blanks = kFrameLength - characters.size();
    std::string frame(blanks / 2, ' ');
    for (const std::string_view c : characters)
        frame += c;
    frame.append(blanks - blanks / 2, ' ');
    return frame;
}

} // namespace

std::vector<std::string> dynamicPsFrames(std::string_view radioText, RadioCharset charset)
{
    std::vector<std::vector<std::string_view>> words(1);
    for (const std::string_view c : charactersOf(radioText, charset)) {
        if (c == " ") {
            if (!words.back().empty())
                words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }

    std::vector<std::string> frames;
    std::vector<std::string_view> frame;
    const auto flush = [&] {
        if (!frame.empty())
            frames.push_back(centred(frame));
        frame.clear();
    };
    for (const auto& word : words) {
        if (word.empty())
            continue;
        const std::size_t needed = frame.empty() ? word.size() : frame.size() + 1 + word.size();
        if (needed > kFrameLength)
            flush();
        if (!frame.empty())
            frame.push_back(" ");
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (frame.size() == kFrameLength)
                flush();
            frame.push_back(word[k]);
        }
    }
    flush();
    return frames;
}

} // namespace tv
