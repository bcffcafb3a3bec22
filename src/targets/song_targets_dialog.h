#pragma once

#include "targets/song_target_settings.h"

namespace tv {

// The song targets dialog of the Configure menu.
class SongTargetsDialog {
public:
    virtual ~SongTargetsDialog() = default;
    // True when accepted, with `settings` then holding what was chosen. Its
    // "Test" buttons call `test`.
    virtual bool edit(SongTargetSettings& settings, const SongTargetTest& test) = 0;
};

} // namespace tv
