#include "shell/secret_mask.h"

#include "shell/charsets.h"
#include "shell/html_references.h"
#include "shell/text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tv {
namespace {

constexpr std::string_view kMask = "****";

// The byte that "%" and two hexadecimal digits of either case at `at` stand for.
std::optional<char> percentByteAt(std::string_view text, std::size_t at)
{
    if (text.size() - at < 3)
        return std::nullopt;
    const int high = text::digitValue(text[at + 1], 16);
    const int low = text::digitValue(text[at + 2], 16);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

// Where a reading of `secret` that starts at `at` ends, or none. Each step takes what a reader makes of the bytes
// there, or else the byte itself, so a "%" or "&" that stands for itself in the secret still matches.
std::optional<std::size_t> endOfSecretAt(std::string_view text, std::size_t at, std::string_view secret)
{
    if (text.compare(at, secret.size(), secret) == 0)
        return at + secret.size();
    std::size_t i = at;
    for (std::size_t q = 0; q < secret.size();) {
        if (i >= text.size())
            return std::nullopt;
        const char c = text[i];
        if (c == '%') {
            if (const std::optional<char> byte = percentByteAt(text, i); byte && *byte == secret[q]) {
                i += 3;
                ++q;
                continue;
            }
        } else if (c == '&') {
            if (const std::optional<CharacterReference> reference = characterReferenceAt(text, i);
                reference && secret.substr(q).starts_with(reference->utf8)) {
                i += reference->length;
                q += reference->utf8.size();
                continue;
            }
        } else if (c == '+' && secret[q] == ' ') {
            ++i;
            ++q;
            continue;
        }
        if (c != secret[q])
            return std::nullopt;
        ++i;
        ++q;
    }
    return i;
}

// Whether a reader could read at `at` a byte some secret begins with: most places are passed over at a glance.
bool mayBeginAt(std::string_view text, std::size_t at, const std::array<bool, 256>& firstBytes)
{
    const char c = text[at];
    if (firstBytes[static_cast<unsigned char>(c)])
        return true;
    if (c == '+')
        return firstBytes[' '];
    if (c == '%') {
        const std::optional<char> byte = percentByteAt(text, at);
        return byte && firstBytes[static_cast<unsigned char>(*byte)];
    }
    if (c == '&') {
        const std::optional<CharacterReference> reference = characterReferenceAt(text, at);
        return reference && firstBytes[static_cast<unsigned char>(reference->utf8[0])];
    }
    return false;
}

// Each secret long enough to mask, as it is held and in both encodings a text may carry it in.
std::vector<std::string> formsOf(const std::vector<std::string_view>& secrets)
{
    std::vector<std::string> forms;
    for (const std::string_view secret : secrets) {
        if (secret.size() < kShortestMaskedSecret)
            continue;
        for (std::string form : {std::string(secret), charsets::toUtf8(secret), charsets::toWindows1252(secret)})
            if (std::find(forms.begin(), forms.end(), form) == forms.end())
                forms.push_back(std::move(form));
    }
    return forms;
}

} // namespace

std::string maskSecrets(std::string_view text, const std::vector<std::string_view>& secrets)
{
    const std::vector<std::string> forms = formsOf(secrets);
    std::string out;
    std::size_t copied = 0; // text before this is in `out` or masked
    std::size_t from = 0;   // the stretch to mask, [from, to), while to > from
    std::size_t to = 0;
    const auto closeStretch = [&] {
        out.append(text.substr(copied, from - copied)).append(kMask);
        copied = to;
    };
    std::array<bool, 256> firstBytes{};
    for (const std::string& form : forms)
        firstBytes[static_cast<unsigned char>(form[0])] = true;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!mayBeginAt(text, at, firstBytes))
            continue;
        for (const std::string& form : forms) {
            const std::optional<std::size_t> end = endOfSecretAt(text, at, form);
            if (!end)
                continue;
            // Overlapping secrets are one stretch.
            if (at >= to) {
                if (to > from)
                    closeStretch();
                from = at;
            }
            to = std::max(to, *end);
        }
    }
    if (to > from)
        closeStretch();
    return out.append(text.substr(copied));
}

void SecretMask::hold(const std::string& name, std::string value)
{
    if (value.empty())
        m_held.erase(name);
    else
        m_held[name] = std::move(value);
}

std::string SecretMask::masked(std::string_view text) const
{
    std::vector<std::string_view> secrets;
    for (const auto& [name, value] : m_held)
        secrets.push_back(value);
    return maskSecrets(text, secrets);
}

std::string SecretMask::quoted(std::string_view text, std::size_t maxBytes) const
{
    std::string quote = masked(text);
    if (quote.size() > maxBytes)
        quote.resize(maxBytes);
    return quote;
}

} // namespace tv
