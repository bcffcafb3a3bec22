#pragma once

#include "input/input_settings.h"
#include "main_window/about_dialog.h"
#include "platform/dialogs.h"
#include "streams/server_row_dialog.h"
#include "targets/song_targets_dialog.h"

#include <ostream>

namespace tv::app {

// Dialogs for the command-line modes: nobody is there to answer, so a
// message box prints its text and takes the answer that changes nothing
// (Cancel, No or OK); input boxes and the folder picker are cancelled.
class ConsoleDialogs final : public platform::Dialogs {
public:
    explicit ConsoleDialogs(std::ostream& out) : m_out(out) {}

    platform::Answer message(const platform::Message& message) override;
    std::string input(const std::string& prompt, const std::string& title,
                      const std::string& defaultAnswer) override;
    std::string inputPassword(const std::string& prompt, const std::string& title,
                              const std::string& current) override;
    std::optional<std::string> browseForFolder(const std::string& title, const std::string& text) override;
    int popupMenu(const std::vector<platform::PopupItem>& items) override;

private:
    std::ostream& m_out;
};

// The product's own dialogs for the command-line modes: cancelled, as nobody
// is there to fill them in.
class ConsoleServerRowDialog final : public ServerRowDialog {
public:
    bool edit(int, ServerRowSettings&) override { return false; }
};

class ConsoleSongTargetsDialog final : public SongTargetsDialog {
public:
    bool edit(SongTargetSettings&, const SongTargetTest&) override { return false; }
};

class ConsoleInputSettingsDialog final : public InputSettingsDialog {
public:
    bool edit(InputSettings&) override { return false; }
};

// Nobody is there to read an about box.
class ConsoleAboutDialog final : public AboutDialog {
public:
    void show() override {}
};

} // namespace tv::app
