#include "ftp_servers.h"

#include "child_process.h"
#include "loopback_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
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
    // The /proc file of a process that ends meanwhile fails its read (ESRCH),
    // which libstdc++ throws from the stream buffer: that process is gone.
    try {
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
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

struct Finished {
    int status = -1;
    std::string output;
};

// Runs a program to its end with `input` on its stdin; its stdout and stderr together.
Finished runToEnd(const std::vector<std::string>& args, const std::string& input = {})
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {-1, "pipe failed"};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {-1, "pipe failed"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {-1, "fork failed"};
    }
    // The inputs are a line or two: they fit the pipe, so writing first cannot block.
    for (std::size_t sent = 0; sent < input.size();) {
        const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
        if (n <= 0 && errno != EINTR)
            break;
        sent += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::close(in[1]);
    Finished finished;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            finished.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

bool pyftpdlibImports()
{
    static const bool imports = ::access(kSystemPython, X_OK) == 0
        && runToEnd({kSystemPython, "-c", "import pyftpdlib"}).status == 0;
    return imports;
}

bool hasHome(const std::string& user)
{
    const passwd* account = ::getpwnam(user.c_str());
    std::error_code ec;
    return account && std::filesystem::is_directory(account->pw_dir, ec);
}

// Creates the system user when missing. vsftpd enters the home folder before
// local_root and refuses a login without one, so the home is "/", which always
// exists. Parallel test processes may race here, and useradd and usermod also
// fail while another holds the passwd lock: try again until the user is right.
std::string ensureUser(const std::string& user)
{
    std::string why;
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (hasHome(user))
            return {};
        const Finished done = ::getpwnam(user.c_str())
            ? runToEnd({"/usr/sbin/usermod", "-d", "/", user})
            : runToEnd({"/usr/sbin/useradd", "-M", "-d", "/", "-s", "/bin/bash", user});
        if (done.status == 0 && hasHome(user))
            return {};
        why = done.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "cannot create the user " + user + " with a home folder: " + why;
}

std::string setPassword(const std::string& user, const std::string& password)
{
    std::string why;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const Finished changed = runToEnd({"/usr/sbin/chpasswd"}, user + ":" + password + "\n");
        if (changed.status == 0)
            return {};
        why = changed.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "chpasswd for " + user + " failed: " + why;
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

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    bool zombie = false;
};

// Every process below `root`.
std::vector<Process> descendants(pid_t root)
{
    std::vector<Process> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const std::string stat = readFile(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        all.push_back({static_cast<pid_t>(std::atoi(name.c_str())),
            static_cast<pid_t>(std::atoi(stat.c_str() + close + 4)), stat[close + 2] == 'Z'});
    }
    std::vector<Process> found;
    std::vector<pid_t> level{root};
    while (!level.empty()) {
        std::vector<pid_t> next;
        for (const auto& process : all) {
            if (std::find(level.begin(), level.end(), process.parent) != level.end()) {
                found.push_back(process);
                next.push_back(process.pid);
            }
        }
        level = std::move(next);
    }
    return found;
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
    if (std::string why = ensureUser(m_options.user); !why.empty())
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
    // vsftpd moves each session to a process group of its own and does not end
    // it with the listener. End the sessions from the leaves up, so each is
    // reaped by its still-running parent and no zombie is left to init.
    for (const auto deadline = Clock::now() + kStopLimit; Clock::now() < deadline;) {
        const std::vector<Process> below = descendants(m_pid);
        if (below.empty())
            break;
        for (const auto& process : below) {
            const bool hasLiveChild = std::any_of(below.begin(), below.end(),
                [&](const Process& other) { return other.parent == process.pid && !other.zombie; });
            if (!process.zombie && !hasLiveChild)
                ::kill(process.pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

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
