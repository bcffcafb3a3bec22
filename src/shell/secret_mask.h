#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Secrets shorter than this are left alone: a word of four letters (the server password's default "pass" among
// them) turns up by chance in ordinary lines ("password"), where masking would garble the line and point at the
// secret instead of hiding it.
inline constexpr std::size_t kShortestMaskedSecret = 5;

// `text` with every stretch that a reader would read as one of `secrets` replaced by "****": the secret as it
// stands, in UTF-8 or in Windows-1252, percent-encoded in either letter case, with "+" for a blank, or written as
// HTML character references (decimal, hexadecimal or named), each byte or character in any of these forms.
std::string maskSecrets(std::string_view text, const std::vector<std::string_view>& secrets);

// The secrets the program holds, by setting name, kept from every text that leaves for the log.
class SecretMask final {
public:
    // The value now held under `name`; a new value replaces the old, so a password typed letter by letter leaves
    // no trail of its beginnings.
    void hold(const std::string& name, std::string value);

    std::string masked(std::string_view text) const;
    // Masked first and cut after, so a secret across the cut is hidden whole.
    std::string quoted(std::string_view text, std::size_t maxBytes) const;

private:
    std::map<std::string, std::string> m_held;
};

} // namespace tv
