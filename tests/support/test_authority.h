#pragma once

#include "temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tv::test {

// A server's certificate and its unencrypted private key, both PEM files.
struct ServerCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A certificate authority of the test's own and the server certificates the
// TLS tests need, made with the openssl command line into a temporary folder
// that goes with it. Throws std::runtime_error with openssl's words when a
// step fails.
class TestAuthority final {
public:
    TestAuthority();

    // The authority's certificate, to be trusted beside the system's.
    const std::filesystem::path& caFile() const { return m_caFile; }
    // Signed by the authority for IP 127.0.0.1 and DNS localhost, valid for years.
    const ServerCertificate& good() const { return m_good; }
    // The same names, but valid during 2020 only.
    const ServerCertificate& expired() const { return m_expired; }
    // Signed by the authority for DNS other.invalid alone.
    const ServerCertificate& otherHost() const { return m_otherHost; }
    // For 127.0.0.1 and localhost, signed by its own key.
    const ServerCertificate& selfSigned() const { return m_selfSigned; }

private:
    void openssl(const std::vector<std::string>& args) const;
    ServerCertificate issue(const std::string& name, const std::string& extensions,
                            const std::vector<std::string>& validity) const;

    TempFolder m_folder;
    std::filesystem::path m_config;
    std::filesystem::path m_caFile;
    std::filesystem::path m_caKey;
    ServerCertificate m_good;
    ServerCertificate m_expired;
    ServerCertificate m_otherHost;
    ServerCertificate m_selfSigned;
};

} // namespace tv::test
