#include "shell/files.h"

#include "shell/failure.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tv {
namespace {

Failure failureOf(const std::error_code& error)
{
    return {error.value(), error.message()};
}

Failure lastFailure(int fallback)
{
    const int number = errno != 0 ? errno : fallback;
    return failureOf(std::error_code(number, std::generic_category()));
}

// A name beside the file that no other writer uses.
std::filesystem::path temporaryBeside(const std::filesystem::path& path)
{
    static std::mt19937_64 random{std::random_device{}()};
    std::string name(".");
    name.append(path.filename().string()).append(".").append(std::to_string(random() % 1'000'000'000)).append(".tmp");
    return path.parent_path() / name;
}

bool flushToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

} // namespace

std::string GetFileText(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return {};
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    if (error)
        throw failureOf(error);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw lastFailure(EIO);
    std::string text(length, '\0');
    in.read(text.data(), static_cast<std::streamsize>(length));
    if (in.bad() || static_cast<std::uintmax_t>(in.gcount()) != length)
        throw lastFailure(EIO);
    return text;
}

void saveFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = temporaryBeside(path);
        errno = 0;
        // "x": never open a file someone else made meanwhile.
        file = std::fopen(temporary.string().c_str(), "wbx");
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        throw lastFailure(EIO);

    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && flushToDisk(file);
    const Failure writeFailure = lastFailure(EIO);
    const bool closed = std::fclose(file) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        throw writeFailure;
    }
    // The page keeps the access rights it had.
    std::error_code error;
    const std::filesystem::file_status old = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(old))
        std::filesystem::permissions(temporary, old.permissions(), ignored);
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, ignored);
        throw failureOf(error);
    }
}

void keepToOwner([[maybe_unused]] const std::filesystem::path& path)
{
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, status.st_mode & S_IRWXU);
    ::close(fd);
#endif
}

void appendDurably(const std::filesystem::path& path, std::string_view bytes)
{
#ifdef _WIN32
    keepToOwner(path);
    errno = 0;
    std::FILE* file = std::fopen(path.string().c_str(), "ab");
    if (file == nullptr)
        throw lastFailure(EIO);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && flushToDisk(file);
    std::fclose(file);
    if (!written)
        throw lastFailure(EIO);
#else
    keepToOwner(path);
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw lastFailure(EIO);
    // One write: another program appending meanwhile puts its lines before or after these, never among them.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    int error = written < 0 ? errno : 0;
    if (written >= 0 && static_cast<std::size_t>(written) != bytes.size())
        error = ENOSPC;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        throw failureOf(std::error_code(error, std::generic_category()));
#endif
}

} // namespace tv
