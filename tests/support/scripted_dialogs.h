#pragma once

#include "platform/dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv::test {

// Answers dialogs from queues the test fills and records what was shown.
// With an empty queue a message box gets Cancel (or OK when that is its only
// button), an input box Cancel (""), the folder picker Cancel, a menu nothing.
class ScriptedDialogs final : public platform::Dialogs {
public:
    struct Input {
        std::string prompt, title, defaultAnswer;
        bool masked = false;
    };

    platform::Answer message(const platform::Message& message) override;
    std::string input(const std::string& prompt, const std::string& title,
                      const std::string& defaultAnswer) override;
    std::string inputPassword(const std::string& prompt, const std::string& title,
                              const std::string& current) override;
    std::optional<std::string> browseForFolder(const std::string& title, const std::string& text) override;
    int popupMenu(const std::vector<platform::PopupItem>& items) override;

    std::deque<platform::Answer> answers;
    std::deque<std::string> inputAnswers;
    std::deque<std::optional<std::string>> folders;
    std::deque<int> menuChoices;

    std::vector<platform::Message> messages;
    std::vector<Input> inputs;
    std::vector<std::pair<std::string, std::string>> folderPrompts;
    std::vector<std::vector<platform::PopupItem>> menus;
};

} // namespace tv::test
