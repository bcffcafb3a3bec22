#pragma once

#include "input/input_choice.h"
#include "input/input_settings.h"
#include "shell/controls.h"
#include "shell/settings.h"

namespace tv {

// The Configure menu's "Playout Input...": the input's dialog, and the input started anew with what was chosen.
class InputMenu final {
public:
    InputMenu(MenuItem& menuItem, Settings& settings, InputSettingsDialog& dialog, ChosenInput& input);

    void mnuPlayoutInput_Click();

private:
    Settings& m_settings;
    InputSettingsDialog& m_dialog;
    ChosenInput& m_input;
};

} // namespace tv
