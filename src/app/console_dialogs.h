#pragma once

#include "platform/dialogs.h"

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
    void about() override {}
    bool editServerRow(int, platform::ServerRowSettings&) override { return false; }
    bool editSongTargets(platform::SongTargetSettings&, const platform::SongTargetTest&) override { return false; }

private:
    std::ostream& m_out;
};

} // namespace tv::app
