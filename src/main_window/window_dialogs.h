#pragma once

#include "input/input_settings.h"
#include "main_window/about_dialog.h"
#include "streams/server_row_dialog.h"
#include "targets/song_targets_dialog.h"

namespace tv {

// The product's own dialogs the window's parts show; the platform's seam
// holds only the generic ones.
struct WindowDialogs {
    ServerRowDialog& serverRow;
    SongTargetsDialog& songTargets;
    AboutDialog& about;
    InputSettingsDialog& inputSettings;
};

} // namespace tv
