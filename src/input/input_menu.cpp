#include "input/input_menu.h"

namespace tv {

InputMenu::InputMenu(MenuItem& menuItem, Settings& settings, InputSettingsDialog& dialog, ChosenInput& input)
    : m_settings(settings), m_dialog(dialog), m_input(input)
{
    menuItem.setCaption("Playout Input...");
    menuItem.onClick = [this] { mnuPlayoutInput_Click(); };
}

void InputMenu::mnuPlayoutInput_Click()
{
    const InputSettings before = InputSettings::read(m_settings);
    InputSettings chosen = before;
    if (!m_dialog.edit(chosen) || chosen == before)
        return;
    chosen.save(m_settings, before);
    m_input.restart();
}

} // namespace tv
