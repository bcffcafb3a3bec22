#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tv::test {

// A small tmpfs of its own (root only), unmounted at the end: a disk that
// fills up, or turns read-only, when a test says so.
class SmallFileSystem final {
public:
    explicit SmallFileSystem(const std::filesystem::path& at) : m_at(at)
    {
        std::filesystem::create_directories(at);
        m_mounted = geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    bool remountReadOnly() const
    {
        return ::mount("tmpfs", m_at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=512k") == 0;
    }
    // Writes a filler file until the file system has no room left.
    void fill() const
    {
        std::ofstream filler(m_at / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    void empty() const { std::filesystem::remove(m_at / "filler"); }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

} // namespace tv::test
