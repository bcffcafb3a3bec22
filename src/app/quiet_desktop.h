#pragma once

#include "platform/desktop.h"

namespace tv::app {

// The desktop of the command-line modes: no tray, no window, no pointer, and
// no document is opened.
class QuietDesktop final : public platform::Desktop {
public:
    bool openDocument(const std::string&) override { return false; }
    void addTrayIcon() override {}
    void removeTrayIcon() override {}
    void setTrayTip(const std::string&) override {}
    void setWindowIcon(const std::string&) override {}
    void setBusyPointer(bool) override {}
};

} // namespace tv::app
