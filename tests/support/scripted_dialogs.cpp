#include "scripted_dialogs.h"

namespace tv::test {

platform::Answer ScriptedDialogs::message(const platform::Message& shown)
{
    messages.push_back(shown);
    if (answers.empty())
        return shown.buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::Cancel;
    const platform::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string ScriptedDialogs::inputPassword(const std::string& prompt, const std::string& title,
                                           const std::string& current)
{
    const std::string answer = input(prompt, title, current);
    inputs.back().masked = true;
    return answer;
}

std::string ScriptedDialogs::input(const std::string& prompt, const std::string& title,
                                   const std::string& defaultAnswer)
{
    inputs.push_back({prompt, title, defaultAnswer});
    if (inputAnswers.empty())
        return {};
    std::string answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::browseForFolder(const std::string& title, const std::string& text)
{
    folderPrompts.emplace_back(title, text);
    if (folders.empty())
        return std::nullopt;
    std::optional<std::string> folder = folders.front();
    folders.pop_front();
    return folder;
}

int ScriptedDialogs::popupMenu(const std::vector<platform::PopupItem>& items)
{
    menus.push_back(items);
    if (menuChoices.empty())
        return -1;
    const int choice = menuChoices.front();
    menuChoices.pop_front();
    return choice;
}

} // namespace tv::test
