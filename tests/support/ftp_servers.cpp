#include "ftp_servers.h"

#include "child_process.h"
#include "loopback_address.h"
#include "process_tree.h"
#include "system_account.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tv::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kSystemPython = "/usr/bin/python3";
constexpr const char* kSecureChrootDir = "/var/run/vsftpd/empty";

// The control port followed by this many passive ports.
constexpr int kPassivePorts = 6;

constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(3);
constexpr int kStartAttempts = 3;

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first line the server sends on a fresh connection, or empty.
std::string firstLine(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    const sockaddr_in address = loopbackAddress(port);
    std::string line;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const timeval limit{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char c = 0;
        while (line.size() < 512 && ::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line.push_back(c);
    }
    ::close(fd);
    return line;
}

bool pyftpdlibImports()
{
    static const bool imports = ::access(kSystemPython, X_OK) == 0
        && runToEnd({kSystemPython, "-c", "import pyftpdlib"}).status == 0;
    return imports;
}

std::string vsftpdConfig(const std::filesystem::path& root, int port, const std::filesystem::path* banner,
                         const std::optional<ServerCertificate>& tls)
{
    std::string config = "listen=YES\n"
                         "listen_ipv6=NO\n"
                         "listen_address=127.0.0.1\n"
                         "listen_port=" +
        std::to_string(port) +
        "\n"
        "background=NO\n"
        "anonymous_enable=NO\n"
        "local_enable=YES\n"
        "write_enable=YES\n"
        "local_umask=022\n"
        "pasv_enable=YES\n"
        "pasv_address=127.0.0.1\n"
        "pasv_min_port=" +
        std::to_string(port + 1) + "\npasv_max_port=" + std::to_string(port + kPassivePorts) +
        "\n"
        "pam_service_name=vsftpd\n"
        "secure_chroot_dir=" +
        kSecureChrootDir +
        "\n"
        "chroot_local_user=YES\n"
        "allow_writeable_chroot=YES\n"
        "local_root=" +
        root.string() + "\n";
    if (banner)
        config += "banner_file=" + banner->string() + "\n";
    if (tls)
        config += "ssl_enable=YES\n"
                  "rsa_cert_file=" + tls->certificate.string() + "\n"
                  "rsa_private_key_file=" + tls->key.string() + "\n"
                  "force_local_logins_ssl=YES\n"
                  "force_local_data_ssl=YES\n"
                  "require_ssl_reuse=YES\n";
    return config;
}

} // namespace

FtpServer::FtpServer(Options options) : m_options(std::move(options))
{
    m_unavailable = whyUnavailable();
    if (!m_unavailable.empty())
        return;

    std::string folder = (std::filesystem::temp_directory_path() / "trackvane-ftp-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        m_unavailable = "cannot create a temporary folder";
        return;
    }
    m_folder = folder;
    m_root = m_folder / "root";
    std::filesystem::create_directory(m_root);
    // The vsftpd session runs as the account's user and must reach its root.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
            | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
            | std::filesystem::perms::others_exec);

    if (m_options.kind == Kind::Vsftpd) {
        m_unavailable = prepareVsftpd();
        if (!m_unavailable.empty())
            return;
    }

    bool endedAtStart = true;
    for (int attempt = 0; attempt < kStartAttempts && endedAtStart; ++attempt)
        m_unavailable = startOnce(endedAtStart);
}

FtpServer::~FtpServer()
{
    stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::string FtpServer::whyUnavailable() const
{
    if (m_options.kind == Kind::Pyftpdlib)
        return pyftpdlibImports() ? std::string()
                                  : std::string(kSystemPython) + " cannot import pyftpdlib (python3-pyftpdlib)";
    if (::access(kVsftpd, X_OK) != 0)
        return std::string(kVsftpd) + " is missing (vsftpd)";
    if (::geteuid() != 0)
        return "vsftpd needs root: it logs in a system user and chroots";
    return {};
}

std::string FtpServer::prepareVsftpd()
{
    if (std::string why = ensureUser(m_options.user, "/bin/bash"); !why.empty())
        return why;
    // Set every time: another test may have left a different password behind.
    if (std::string why = setPassword(m_options.user, m_options.password); !why.empty())
        return why;
    std::error_code ec;
    std::filesystem::create_directories(kSecureChrootDir, ec);
    if (ec)
        return std::string("cannot create ") + kSecureChrootDir + ": " + ec.message();
    const passwd* account = ::getpwnam(m_options.user.c_str());
    if (!account || ::chown(m_root.c_str(), account->pw_uid, account->pw_gid) != 0)
        return "cannot give " + m_root.string() + " to " + m_options.user;
    if (m_options.multiLineGreeting)
        writeFile(m_folder / "banner.txt", "Trackvane test server.\nThis greeting has three lines\nso the client must "
                                           "read them all.\n");
    return {};
}

std::string FtpServer::startOnce(bool& endedAtStart)
{
    endedAtStart = false;
    const int port = freeLoopbackPorts(1 + kPassivePorts);
    if (port < 0)
        return "no free block of loopback ports";
    m_port = port;

    std::vector<std::string> args;
    if (m_options.kind == Kind::Vsftpd) {
        const auto banner = m_folder / "banner.txt";
        const auto config = m_folder / "vsftpd.conf";
        writeFile(config, vsftpdConfig(m_root, port, m_options.multiLineGreeting ? &banner : nullptr, m_options.tls));
        args = {kVsftpd, config.string()};
    } else {
        args = {kSystemPython, TRACKVANE_PYFTPDLIB_SCRIPT, "--port", std::to_string(port), "--passive",
            std::to_string(port + 1), std::to_string(port + kPassivePorts), "--user", m_options.user, "--password",
            m_options.password, "--folder", m_root.string(), "--read-limit", std::to_string(m_options.readLimit)};
        if (m_options.tls)
            args.insert(args.end(), {"--certificate", m_options.tls->certificate.string(), "--key",
                m_options.tls->key.string()});
    }
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string output = (m_folder / "server.log").string();
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server dies with the test process if that crashes before stop().
        if (!tieToParent(parent))
            ::_exit(1);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (null < 0 || log < 0)
            ::_exit(1);
        ::dup2(null, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    if (pid < 0)
        return "fork failed";
    m_pid = pid;

    const auto deadline = Clock::now() + kStartLimit;
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Most likely a parallel test took a port after our check: the caller tries fresh ones.
            m_pid = -1;
            endedAtStart = true;
            return args[0] + " ended at start:\n" + serverOutput();
        }
        if (firstLine(port).rfind("220", 0) == 0)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    return args[0] + " did not greet within 10 s:\n" + serverOutput();
}

void FtpServer::stop()
{
    if (m_pid <= 0)
        return;
    // vsftpd moves each session to a process group of its own and does not end it with the listener.
    endDescendants(m_pid, kStopLimit);

    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (const auto deadline = Clock::now() + kStopLimit; Clock::now() < deadline;) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string FtpServer::serverOutput() const
{
    return readFile(m_folder / "server.log");
}

std::optional<std::string> FtpServer::stored(const std::string& remotePath) const
{
    if (m_root.empty())
        return std::nullopt;
    const auto relative = std::filesystem::path(remotePath).relative_path().lexically_normal();
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    const auto file = m_root / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    return readFile(file);
}

} // namespace tv::test
