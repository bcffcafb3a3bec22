#include "radio/dab_label.h"

#include "radio/dls_file.h"
#include "shell/numbers.h"
#include "shell/skip_failure.h"

namespace tv {

DabLabel::DabLabel(const Settings& settings, ActivityLog& log) : m_settings(settings), m_log(log) {}

std::optional<std::string> DabLabel::show(const SongValues& song, bool isSong)
{
    const std::string file = m_settings.GetSetting("DlsFile", "");
    if (file.empty())
        return std::nullopt;
    bool plus = true;
    skipOnFailure([&] { plus = numbers::toBool(m_settings.GetSetting("DlsPlus", "1")); });
    const RadioText text =
        makeRadioText(song, isSong,
                      {m_settings.GetSetting("DlsTemplate", "{artist} - {title}"), RadioCharset::Utf8,
                       kDynamicLabelLimit},
                      m_toggle);
    if (!text.error.empty()) {
        if (text.error != m_failure)
            m_log.LogActivity("DAB+ label: " + text.error);
        m_failure = text.error;
        return text.error;
    }
    // The same text again (an interval's update of the same song) is no new item: the receivers keep it.
    if (m_failure.empty() && text.bytes == m_shown && text.running == m_shownRunning)
        return std::nullopt;
    const std::string failure = writeDlsFile(file, dlsFileContent(text, plus));
    if (!failure.empty()) {
        if (failure != m_failure)
            m_log.LogActivity("DAB+ label not written: " + failure);
        m_failure = failure;
        return failure;
    }
    if (!m_failure.empty())
        m_log.LogActivity("DAB+ label written again to " + file);
    m_failure.clear();
    m_shown = text.bytes;
    m_shownRunning = text.running;
    m_toggle = text.toggle;
    return std::string();
}

} // namespace tv
