#include "input/played_log_input.h"

#include "shell/date_text.h"
#include "shell/skip_failure.h"

#include <filesystem>

namespace tv {

PlayedLogInput::PlayedLogInput(platform::DeviceFactory& devices, PlayedLogReader& reader)
    : m_reader(reader), m_logWatcher(devices.createFileWatcher())
{
    m_logWatcher->setChangeHandler([this] { arrived.tell(); });
}

bool PlayedLogInput::changed()
{
    // After midnight the log is a new file, perhaps in a new folder; a failure there still lets the log be looked at.
    skipOnFailure([this] {
        m_reader.rebuildPlayedLogPath();
        const std::string folder = std::filesystem::path(m_reader.PlayedLogPath()).parent_path().string();
        if (folder != m_watchedFolder) {
            m_watchedFolder = folder;
            m_logWatcher->watchFolder(folder);
        }
    });
    return m_reader.LogChanged();
}

std::string PlayedLogInput::caption(const platform::LocalDateTime& now) const
{
    return m_reader.PlayedLogPath() + "               Log Last Updated: " + generalDate(now);
}

} // namespace tv
