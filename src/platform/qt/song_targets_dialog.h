#pragma once

#include "platform/dialogs.h"

#include <QWidget>

namespace tv::platform::qt {

// The song targets dialog: album art, the station directory, the now-playing
// files and the eight webhooks, each target with a "Test" button; secrets
// masked. True when accepted, with `settings` then holding what was chosen.
bool editSongTargets(QWidget* owner, SongTargetSettings& settings, const SongTargetTest& test);

} // namespace tv::platform::qt
