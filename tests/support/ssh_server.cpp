#include "ssh_server.h"

#include "loopback_address.h"
#include "process_tree.h"
#include "system_account.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tv::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
// sshd's privilege-separation folder, which it insists on.
constexpr const char* kPrivsepDir = "/run/sshd";
constexpr const char* kNoShell = "/usr/sbin/nologin";

constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(3);
constexpr auto kLogLimit = std::chrono::seconds(10);
constexpr int kStartAttempts = 3;

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void appendFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// sshd greets first (RFC 4253 4.2): "SSH-2.0-..." on a fresh connection.
bool greetsWithSsh(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = loopbackAddress(port);
    char banner[8] = {};
    bool greets = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const timeval limit{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        greets = ::recv(fd, banner, sizeof banner, MSG_WAITALL) == static_cast<ssize_t>(sizeof banner) &&
                 std::string(banner, sizeof banner) == "SSH-2.0-";
    }
    ::close(fd);
    return greets;
}

std::string sshdConfig(const std::filesystem::path& folder, int port, const std::string& user)
{
    const std::string dir = folder.string();
    return "Port " + std::to_string(port) +
           "\n"
           "ListenAddress 127.0.0.1\n"
           "HostKey " + dir + "/host_key\n"
           "PidFile " + dir + "/sshd.pid\n"
           "AuthorizedKeysFile " + dir + "/keys/%u\n"
           "Subsystem sftp internal-sftp\n"
           "ForceCommand internal-sftp\n"
           "AllowUsers " + user + "\n"
           "PasswordAuthentication yes\n"
           "KbdInteractiveAuthentication no\n"
           "UsePAM no\n"
           "StrictModes no\n";
}

} // namespace

void makeSshKey(const std::filesystem::path& privateKey, const std::string& passphrase)
{
    const Finished made =
        runToEnd({kKeygen, "-q", "-t", "ed25519", "-N", passphrase, "-C", "trackvane-test", "-f", privateKey.string()});
    if (made.status != 0)
        throw std::runtime_error("ssh-keygen made no key: " + made.output);
}

std::string sshFingerprintOf(const std::filesystem::path& privateKey)
{
    // "256 SHA256:... comment (ED25519)"
    const Finished listed = runToEnd({kKeygen, "-l", "-E", "sha256", "-f", privateKey.string() + ".pub"});
    std::istringstream words(listed.output);
    std::string bits;
    std::string fingerprint;
    words >> bits >> fingerprint;
    return listed.status == 0 ? fingerprint : listed.output;
}

bool canMakeSshKeys()
{
    return ::access(kKeygen, X_OK) == 0;
}

SshServer::SshServer(Options options) : m_options(std::move(options))
{
    m_unavailable = whyUnavailable();
    if (m_unavailable.empty())
        m_unavailable = prepare();
    bool endedAtStart = true;
    for (int attempt = 0; attempt < kStartAttempts && endedAtStart && m_unavailable.empty(); ++attempt)
        m_unavailable = startOnce(endedAtStart);
}

SshServer::~SshServer()
{
    stop();
}

std::string SshServer::whyUnavailable() const
{
    if (::access(kSshd, X_OK) != 0)
        return std::string(kSshd) + " is missing (openssh-server)";
    if (!canMakeSshKeys())
        return std::string(kKeygen) + " is missing (openssh-client)";
    if (::geteuid() != 0)
        return "sshd needs root: it logs in a system user";
    return {};
}

std::string SshServer::prepare()
{
    if (std::string why = ensureUser(m_options.user, kNoShell); !why.empty())
        return why;
    // Set every time: another test may have left a different password behind.
    if (std::string why = setPassword(m_options.user, m_options.password); !why.empty())
        return why;
    std::error_code ec;
    std::filesystem::create_directories(kPrivsepDir, ec);
    std::filesystem::create_directories(m_folder / "keys", ec);
    std::filesystem::create_directories(root(), ec);
    const passwd* account = ::getpwnam(m_options.user.c_str());
    if (!account || ::chown(root().c_str(), account->pw_uid, account->pw_gid) != 0)
        return "cannot give " + root().string() + " to " + m_options.user;
    try {
        makeSshKey(m_folder / "host_key", "");
    } catch (const std::exception& error) {
        return error.what();
    }
    m_hostKey = sshFingerprintOf(m_folder / "host_key");
    if (m_hostKey.rfind("SHA256:", 0) != 0)
        return "ssh-keygen gave no fingerprint of the host key: " + m_hostKey;
    return {};
}

std::string SshServer::startOnce(bool& endedAtStart)
{
    endedAtStart = false;
    m_port = freeLoopbackPorts(1);
    if (m_port < 0)
        return "no free loopback port";
    const auto config = m_folder / "sshd_config";
    std::ofstream(config, std::ios::trunc) << sshdConfig(m_folder.path(), m_port, m_options.user);
    try {
        m_sshd = std::make_unique<ChildProcess>(
            std::vector<std::string>{kSshd, "-D", "-e", "-f", config.string(), "-o", "LogLevel=DEBUG1"},
            m_folder / "sshd.log");
    } catch (const std::exception& error) {
        return error.what();
    }
    for (const auto deadline = Clock::now() + kStartLimit; Clock::now() < deadline;) {
        if (m_sshd->hasEnded()) {
            m_sshd.reset();
            endedAtStart = true;
            return std::string(kSshd) + " ended at start:\n" + log();
        }
        if (greetsWithSsh(m_port))
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    return std::string(kSshd) + " did not greet within 10 s:\n" + log();
}

void SshServer::stop()
{
    if (!m_sshd)
        return;
    // Each connection is a process of its own, in a session of its own: they
    // do not end with the listener.
    if (m_sshd->pid() > 0)
        endDescendants(m_sshd->pid(), kStopLimit);
    m_sshd.reset();
}

std::optional<std::string> SshServer::stored(const std::string& underRoot) const
{
    std::error_code ec;
    const auto file = root() / underRoot;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    return readFile(file);
}

void SshServer::authorize(const std::filesystem::path& privateKey)
{
    appendFile(m_folder / "keys" / m_options.user, readFile(privateKey.string() + ".pub"));
}

void SshServer::dropConnections()
{
    if (m_sshd && m_sshd->pid() > 0)
        endDescendants(m_sshd->pid(), kStopLimit);
}

void SshServer::freezeConnections()
{
    if (m_sshd && m_sshd->pid() > 0)
        signalDescendants(m_sshd->pid(), SIGSTOP);
}

std::string SshServer::log(std::size_t from) const
{
    const std::string all = readFile(m_folder / "sshd.log");
    return from < all.size() ? all.substr(from) : std::string();
}

bool SshServer::awaitLog(std::size_t from, const std::string& text) const
{
    for (const auto deadline = Clock::now() + kLogLimit; Clock::now() < deadline;) {
        if (log(from).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tv::test
