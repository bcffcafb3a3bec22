#pragma once

#include "radio/radio_text.h"
#include "shell/activity_log.h"
#include "shell/settings.h"
#include "targets/song_template.h"

#include <optional>
#include <string>

namespace tv {

// The DAB+ Dynamic Label: "DlsFile" (empty: off) written for ODR-PadEnc and the encoders that read its file,
// with "DlsTemplate" (default "{artist} - {title}") and, with "DlsPlus" (default 1), DL Plus tags for artist
// and title.
class DabLabel final {
public:
    // The target's name in the play history.
    static constexpr const char* kTarget = "DAB+ label";

    DabLabel(const Settings& settings, ActivityLog& log);

    // At the start of a run: the song, or `song.text` when it is no song (the custom and no-activity texts).
    // Nothing when the label is off or shows this text already; else what writing it gave: empty when the
    // file took it, else why not (told in the activity log once, until it is written again).
    std::optional<std::string> show(const SongValues& song, bool isSong);

private:
    const Settings& m_settings;
    ActivityLog& m_log;
    std::string m_shown;
    bool m_shownRunning = false;
    bool m_toggle = false;
    std::string m_failure;
};

} // namespace tv
