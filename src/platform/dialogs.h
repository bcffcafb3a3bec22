#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv::platform {

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    std::string prompt;
    std::string title = {}; // empty: the application title
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

struct PopupItem {
    std::string caption;
    bool isDefault = false; // shown bold
};

// Modal dialogs. Texts are bytes as the core holds them (UTF-8 when valid,
// else Windows-1252); markup in a prompt is shown, never rendered.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& message) = 0;
    // Cancel gives the empty text.
    virtual std::string input(const std::string& prompt, const std::string& title,
                              const std::string& defaultAnswer) = 0;
    // The same for a password: what is typed, and the current value it starts
    // with, are shown masked.
    virtual std::string inputPassword(const std::string& prompt, const std::string& title,
                                      const std::string& current) = 0;
    virtual std::optional<std::string> browseForFolder(const std::string& title,
                                                       const std::string& text) = 0;
    // Shows a pop-up menu at the mouse position; the chosen index or -1.
    virtual int popupMenu(const std::vector<PopupItem>& items) = 0;
};

} // namespace tv::platform
