#pragma once

#include "input/input_settings.h"
#include "main_window/about_dialog.h"
#include "streams/server_row_dialog.h"
#include "targets/song_targets_dialog.h"

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tv::test {

// The row settings dialog answered from a queue the test fills; with an empty
// queue it is cancelled.
class ScriptedServerRowDialog final : public ServerRowDialog {
public:
    bool edit(int row, ServerRowSettings& settings) override;

    // Each dialog's outcome: what was chosen, or nothing for Cancel.
    std::deque<std::optional<ServerRowSettings>> choices;
    // Each dialog shown: the row and the settings it showed.
    std::vector<std::pair<int, ServerRowSettings>> shown;
};

// The song targets dialog, run by what the test says the operator does.
class ScriptedSongTargetsDialog final : public SongTargetsDialog {
public:
    bool edit(SongTargetSettings& settings, const SongTargetTest& test) override;

    // What the operator does in the dialog (edit, press "Test"); true for OK.
    // Without it the dialog is cancelled.
    std::function<bool(SongTargetSettings&, const SongTargetTest&)> operatorActs;
    std::vector<SongTargetSettings> shown; // what each showed
};

// The playout input's dialog, run by what the test says the operator does; cancelled without it.
class ScriptedInputSettingsDialog final : public InputSettingsDialog {
public:
    bool edit(InputSettings& settings) override
    {
        shown.push_back(settings);
        return operatorActs && operatorActs(settings);
    }

    std::function<bool(InputSettings&)> operatorActs;
    std::vector<InputSettings> shown;
};

// The about box, counted.
class ScriptedAboutDialog final : public AboutDialog {
public:
    void show() override { ++shown; }

    int shown = 0;
};

} // namespace tv::test
