#include "update/manual_updates.h"

#include "shell/skip_failure.h"

#include <cstddef>

namespace tv {
namespace {

bool isServerIndex(int index)
{
    return index >= 0 && index < kServerCount;
}

} // namespace

ManualUpdates::ManualUpdates(ManualUpdateControls controls, platform::Dialogs& dialogs, RunState& run,
                             UpdateRunner& runner)
    : m_streams(controls.streams)
    , m_dialogs(dialogs)
    , m_run(run)
    , m_runner(runner)
{
    controls.streams.CmdUpdate.onClick = [this] { CmdUpdate_Click(); };
    controls.customText.onClick = [this] { mnuCustomText_Click(); };
    controls.customServerText.onClick = [this] { mnuCustomServertext_Click(); };
    for (std::size_t i = 0; i < controls.captions.size(); ++i)
        controls.captions[i].onMouseUp = [this, i](MouseButton) { Label1_MouseUp(static_cast<int>(i)); };
}

void ManualUpdates::CmdUpdate_Click()
{
    m_runner.UpdateRun("", -1);
}

void ManualUpdates::mnuCustomText_Click()
{
    if (m_run.refuseWhileUploading())
        return;
    // An empty answer (Cancel too) is a normal update of the newest item.
    const std::string answer = m_dialogs.input(
        "Enter the custom Playing Now text to send.\r\n\r\nTo all connected servers.\r\n\r\n"
        "To custom update just one server, right click the Server name \r\nin the configuration section below.",
        "Custom Text Input", "");
    m_runner.UpdateRun(answer, -1);
}

void ManualUpdates::Label1_MouseUp(int index)
{
    if (!isServerIndex(index))
        return;
    SelectedServer = static_cast<std::int16_t>(index);
    if (m_run.refuseWhileUploading())
        return;
    if (m_dialogs.popupMenu({{"Send Custom text to Server"}}) == 0)
        mnuCustomServertext_Click();
}

void ManualUpdates::mnuCustomServertext_Click()
{
    if (!isServerIndex(SelectedServer))
        return;
    const std::string answer = m_dialogs.input("Enter the custom Playing Now text to send.", "Custom Text Input", "");
    if (answer.empty())
        return;
    const int server = SelectedServer;
    CheckBox& active = m_streams.chkServer[static_cast<std::size_t>(server)];
    // Served even when inactive; its tick is given back afterwards.
    const int remembered = active.value();
    skipOnFailure([&] { active.setValue(1); });
    skipOnFailure([&] { m_runner.UpdateRun(answer, server); });
    skipOnFailure([&] { active.setValue(remembered); });
    SelectedServer = -1;
}

} // namespace tv
