#pragma once

#include "shell/window_context.h"

#include <string>

namespace tv {

// The busy pointer with the Update Now button, and the tray tip.
class WindowSignals final {
public:
    explicit WindowSignals(WindowContext& window) : m_window(window) {}

    void SetReady(bool ready);
    // Cut to 63 characters, the most a tray tip holds.
    void SetTrayTip(const std::string& text);

private:
    WindowContext& m_window;
};

} // namespace tv
