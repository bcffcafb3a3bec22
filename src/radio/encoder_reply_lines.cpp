#include "radio/encoder_reply_lines.h"

#include <utility>

namespace tv {

std::vector<std::string> EncoderReplyLines::feed(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!m_partial.empty())
                lines.push_back(std::exchange(m_partial, {}));
            continue;
        }
        m_partial += c;
        if (m_partial.size() >= kMostLineBytes)
            lines.push_back(std::exchange(m_partial, {}));
    }
    return lines;
}

} // namespace tv
