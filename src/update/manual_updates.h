#pragma once

#include "shell/window_controls.h"
#include "platform/dialogs.h"
#include "shell/run_state.h"
#include "update/update_run.h"

#include <cstdint>

namespace tv {

// Update Now, the custom text for all servers, and the custom text for one
// server from its label's pop-up menu.
class ManualUpdates final {
public:
    ManualUpdates(WindowControls& ui, platform::Dialogs& dialogs, RunState& run, UpdateRunner& runner);

    void CmdUpdate_Click();
    void mnuCustomText_Click();
    void Label1_MouseUp(int index);
    void mnuCustomServertext_Click();

    std::int16_t SelectedServer = -1;

private:
    WindowControls& m_ui;
    platform::Dialogs& m_dialogs;
    RunState& m_run;
    UpdateRunner& m_runner;
};

} // namespace tv
