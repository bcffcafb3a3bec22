#pragma once

#include <string>
#include <string_view>

namespace tv {

enum class HostKeyVerdict {
    Trusted, // the key the operator accepted: the login goes on
    Unknown, // no key accepted yet: nothing is sent, the operator is asked
    Changed, // another key than the one accepted: the login is refused
};

struct HostKeyDecision {
    HostKeyVerdict verdict = HostKeyVerdict::Unknown;
    std::string line; // for the activity log
};

// Judges the server's host key by its SHA-256 fingerprint in OpenSSH's form
// ("SHA256:" and base64 without padding) against `expected`, the fingerprint
// the operator accepted ("WebHostKey"; empty when none was). Fingerprints are
// compared exactly: base64 tells letter case apart.
HostKeyDecision decideHostKey(std::string_view host, std::string_view expected, std::string_view offered);

} // namespace tv
