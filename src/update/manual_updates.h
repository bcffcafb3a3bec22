#pragma once

#include "platform/dialogs.h"
#include "shell/controls.h"
#include "shell/streams_tab_controls.h"
#include "shell/run_state.h"
#include "update/update_run.h"

#include <cstdint>
#include <span>

namespace tv {

// The controls that ask for an update by hand.
struct ManualUpdateControls {
    StreamsTabControls& streams; // Update Now and each server's tick
    MenuItem& customText;
    MenuItem& customServerText; // on a server label's pop-up menu
    std::span<Label> captions;  // the first kServerCount are the server labels
};

// Update Now, the custom text for all servers, and the custom text for one
// server from its label's pop-up menu.
class ManualUpdates final {
public:
    ManualUpdates(ManualUpdateControls controls, platform::Dialogs& dialogs, RunState& run, UpdateRunner& runner);

    void CmdUpdate_Click();
    void mnuCustomText_Click();
    void Label1_MouseUp(int index);
    void mnuCustomServertext_Click();

    std::int16_t SelectedServer = -1;

private:
    StreamsTabControls& m_streams;
    platform::Dialogs& m_dialogs;
    RunState& m_run;
    UpdateRunner& m_runner;
};

} // namespace tv
