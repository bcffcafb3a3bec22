#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tv {

// Cuts what an encoder answers into lines, however the link split it. A line
// ends at CR, LF or CR LF; empty lines are left out. An answer that never
// ends (garbage, a wrong speed) is given as a line every kMostLineBytes, so
// it never grows without bound.
class EncoderReplyLines final {
public:
    static constexpr std::size_t kMostLineBytes = 256;

    std::vector<std::string> feed(const std::string& bytes);
    // Forgets a line begun on an earlier link.
    void reset() { m_partial.clear(); }

private:
    std::string m_partial;
};

} // namespace tv
