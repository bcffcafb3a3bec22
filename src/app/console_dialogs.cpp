#include "app/console_dialogs.h"

#include "shell/charsets.h"

namespace tv::app {
namespace {

// The console reads UTF-8, whatever the encoding of the text shown.
void show(std::ostream& out, const std::string& title, const std::string& prompt)
{
    out << charsets::toUtf8((title.empty() ? "" : title + ": ") + prompt) << std::endl;
}

} // namespace

platform::Answer ConsoleDialogs::message(const platform::Message& message)
{
    show(m_out, message.title, message.prompt);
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
    show(m_out, title, prompt);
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
