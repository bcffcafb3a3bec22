#include "input/now_playing_file_source.h"

#include "shell/busy_scope.h"
#include "shell/failure.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

namespace tv {

NowPlayingFileSource::NowPlayingFileSource(NowPlayingFileConfig config, platform::DeviceFactory& devices)
    : m_config(std::move(config)), m_watcher(devices.createFileWatcher()), m_check(devices.createTimer())
{
    m_watcher->setChangeHandler([this] { readFile(); });
    m_check->setInterval(kCheckMs);
    m_check->setTickHandler([this] { check(); });
}

void NowPlayingFileSource::start(SongSink& sink)
{
    m_sink = &sink;
    if (m_config.path.empty()) {
        tell({false, "no now-playing file is chosen"});
        return;
    }
    try {
        m_layout.emplace(m_config.format, m_config.fields);
    } catch (const Failure& failure) {
        tell({false, failure.description()});
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(m_config.path).parent_path();
    m_watcher->watchFolder(folder.empty() ? std::string(".") : folder.string());
    m_check->setEnabled(true);
    readFile();
}

NowPlayingFileSource::Stamp NowPlayingFileSource::stampNow() const
{
    std::error_code error;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(m_config.path, error);
    if (error)
        return {};
    stamp.modified = std::filesystem::last_write_time(m_config.path, error);
    stamp.exists = !error;
    return stamp;
}

void NowPlayingFileSource::check()
{
    if (stampNow() != m_stamp)
        readFile();
    else if (m_suspectedFault)
        tellFault();
}

void NowPlayingFileSource::readFile()
{
    // The sink may let events run: a change seen meanwhile is read once it returns.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    const BusyScope reading(m_reading);
    do {
        m_readAgain = false;
        readOnce();
    } while (m_readAgain);
}

void NowPlayingFileSource::readOnce()
{
    m_stamp = stampNow();
    std::string why;
    std::optional<std::string> bytes = fileBytes(why);
    if (!bytes) {
        m_suspectedFault = why;
        return;
    }
    m_suspectedFault.reset();
    // A change beside the file, or a rewrite with the same bytes, is no new reading.
    if (bytes == m_lastBytes)
        return;
    NowPlayingLayout::Reading reading = m_layout->read(*bytes);
    if (!reading.song) {
        m_suspectedFault = reading.fault;
        return;
    }
    m_lastBytes = std::move(bytes);
    tell({true, "reading " + m_config.path});
    m_sink->deliver(std::move(*reading.song));
}

std::optional<std::string> NowPlayingFileSource::fileBytes(std::string& fault) const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(m_config.path, error);
    if (error) {
        fault = error == std::errc::no_such_file_or_directory ? "does not exist" : "cannot be read: " + error.message();
        return std::nullopt;
    }
    const std::string tooLarge =
        "holds more than the " + std::to_string(kMostFileBytes / 1024) + " KB a now-playing file may hold";
    if (size > kMostFileBytes) {
        fault = tooLarge;
        return std::nullopt;
    }
    errno = 0;
    std::ifstream in(m_config.path, std::ios::binary);
    if (!in) {
        fault = "cannot be read: " + std::generic_category().message(errno != 0 ? errno : EIO);
        return std::nullopt;
    }
    // Read to the end rather than to the size seen: the file may grow or shrink meanwhile. One byte past the
    // limit tells a file that grew too large.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        in.read(bytes.data() + filled, static_cast<std::streamsize>(bytes.size() - filled));
        filled += static_cast<std::size_t>(in.gcount());
        if (!in || filled > kMostFileBytes)
            break;
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMostFileBytes + 1));
    }
    if (in.bad()) {
        fault = "cannot be read: " + std::generic_category().message(errno != 0 ? errno : EIO);
        return std::nullopt;
    }
    if (filled > kMostFileBytes) {
        fault = tooLarge;
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

void NowPlayingFileSource::tellFault()
{
    // The song read before stays; the same bytes read again after the fault are a reading again.
    m_lastBytes.reset();
    tell({false, "the now-playing file " + m_config.path + " " + *std::exchange(m_suspectedFault, std::nullopt)});
}

void NowPlayingFileSource::tell(SourceState state)
{
    if (m_told == state)
        return;
    m_told = state;
    m_sink->stateChanged(state);
}

} // namespace tv
