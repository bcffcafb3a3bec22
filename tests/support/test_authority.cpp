#include "test_authority.h"

#include "child_process.h"

#include <stdexcept>

namespace tv::test {
namespace {

// One file for every openssl step: the request defaults, the extensions of
// each kind of certificate, and the minimal bookkeeping `openssl ca` wants
// (it alone takes a start and end date, which the expired certificate needs).
std::string configuration(const std::filesystem::path& folder)
{
    const std::string dir = folder.string();
    return "[ req ]\n"
           "distinguished_name = subject\n"
           "prompt = no\n"
           "[ subject ]\n"
           "CN = Trackvane test\n"
           "[ authority ]\n"
           "basicConstraints = critical, CA:TRUE\n"
           "keyUsage = critical, keyCertSign, cRLSign\n"
           "subjectKeyIdentifier = hash\n"
           "[ loopback ]\n"
           "basicConstraints = critical, CA:FALSE\n"
           "keyUsage = critical, digitalSignature\n"
           "extendedKeyUsage = serverAuth\n"
           "subjectAltName = IP:127.0.0.1, DNS:localhost\n"
           "[ other_host ]\n"
           "basicConstraints = critical, CA:FALSE\n"
           "keyUsage = critical, digitalSignature\n"
           "extendedKeyUsage = serverAuth\n"
           "subjectAltName = DNS:other.invalid\n"
           "[ ca ]\n"
           "default_ca = signer\n"
           "[ signer ]\n"
           "database = " + dir + "/index.txt\n"
           "new_certs_dir = " + dir + "/issued\n"
           "serial = " + dir + "/serial\n"
           "default_md = sha256\n"
           "policy = anything\n"
           "unique_subject = no\n"
           "[ anything ]\n"
           "commonName = supplied\n";
}

const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-noenc"};
const std::vector<std::string> kForYears = {"-days", "3650"};

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TestAuthority::TestAuthority()
    : m_config(m_folder / "openssl.cnf"), m_caFile(m_folder / "ca.pem"), m_caKey(m_folder / "ca.key")
{
    m_folder.write("openssl.cnf", configuration(m_folder.path()));
    m_folder.write("index.txt", "");
    m_folder.write("serial", "1000\n");
    std::filesystem::create_directory(m_folder / "issued");

    openssl(joined({"req", "-x509", "-config", m_config.string(), "-extensions", "authority", "-subj",
                    "/CN=Trackvane Test Authority", "-keyout", m_caKey.string(), "-out", m_caFile.string()},
                   joined(kNewKey, kForYears)));
    m_good = issue("good", "loopback", kForYears);
    m_expired = issue("expired", "loopback", {"-startdate", "20200101000000Z", "-enddate", "20201231000000Z"});
    m_otherHost = issue("other-host", "other_host", kForYears);

    m_selfSigned = {m_folder / "self-signed.pem", m_folder / "self-signed.key"};
    openssl(joined({"req", "-x509", "-config", m_config.string(), "-extensions", "loopback", "-subj", "/CN=127.0.0.1",
                    "-keyout", m_selfSigned.key.string(), "-out", m_selfSigned.certificate.string()},
                   joined(kNewKey, kForYears)));
}

void TestAuthority::openssl(const std::vector<std::string>& args) const
{
    const Finished finished = runToEnd(joined({"openssl"}, args));
    if (finished.status != 0)
        throw std::runtime_error("openssl " + args[0] + " failed:\n" + finished.output);
}

ServerCertificate TestAuthority::issue(const std::string& name, const std::string& extensions,
                                       const std::vector<std::string>& validity) const
{
    const ServerCertificate issued{m_folder / (name + ".pem"), m_folder / (name + ".key")};
    const auto request = m_folder / (name + ".csr");
    openssl(joined({"req", "-new", "-config", m_config.string(), "-subj", "/CN=" + name, "-keyout",
                    issued.key.string(), "-out", request.string()},
                   kNewKey));
    openssl(joined({"ca", "-batch", "-notext", "-config", m_config.string(), "-cert", m_caFile.string(), "-keyfile",
                    m_caKey.string(), "-extensions", extensions, "-in", request.string(), "-out",
                    issued.certificate.string()},
                   validity));
    return issued;
}

} // namespace tv::test
