#pragma once

#include "shell/window_context.h"
#include "update/update_run.h"

#include <cstdint>

namespace tv {

// Update Now, the custom text for all servers, and the custom text for one
// server from its label's pop-up menu.
class ManualUpdates final {
public:
    ManualUpdates(WindowContext& window, UpdateRunner& runner);

    void CmdUpdate_Click();
    void mnuCustomText_Click();
    void Label1_MouseUp(int index);
    void mnuCustomServertext_Click();

    std::int16_t SelectedServer = -1;

private:
    WindowContext& m_window;
    UpdateRunner& m_runner;
};

} // namespace tv
