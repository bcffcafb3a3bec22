#include "app/console_dialogs.h"

namespace tv::app {

platform::Answer ConsoleDialogs::message(const platform::Message& message)
{
    m_out << (message.title.empty() ? "" : message.title + ": ") << message.prompt << std::endl;
    switch (message.buttons) {
    case platform::Buttons::YesNoCancel:
        return platform::Answer::Cancel;
    case platform::Buttons::YesNo:
        return platform::Answer::No;
    case platform::Buttons::Ok:
        break;
    }
    return platform::Answer::Ok;
}

std::string ConsoleDialogs::input(const std::string& prompt, const std::string& title, const std::string&)
{
    m_out << (title.empty() ? "" : title + ": ") << prompt << std::endl;
    return {};
}

std::string ConsoleDialogs::inputPassword(const std::string& prompt, const std::string& title, const std::string&)
{
    return input(prompt, title, {});
}

std::optional<std::string> ConsoleDialogs::browseForFolder(const std::string&, const std::string&)
{
    return std::nullopt;
}

int ConsoleDialogs::popupMenu(const std::vector<platform::PopupItem>&)
{
    return -1;
}

} // namespace tv::app
