#include "scripted_window_dialogs.h"

namespace tv::test {

bool ScriptedServerRowDialog::edit(int row, ServerRowSettings& settings)
{
    shown.emplace_back(row, settings);
    if (choices.empty())
        return false;
    const std::optional<ServerRowSettings> choice = choices.front();
    choices.pop_front();
    if (!choice)
        return false;
    settings = *choice;
    return true;
}

bool ScriptedSongTargetsDialog::edit(SongTargetSettings& settings, const SongTargetTest& test)
{
    shown.push_back(settings);
    SongTargetSettings edited = settings;
    if (!operatorActs || !operatorActs(edited, test))
        return false;
    settings = edited;
    return true;
}

} // namespace tv::test
