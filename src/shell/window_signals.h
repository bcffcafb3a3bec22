#pragma once

#include "platform/desktop.h"
#include "shell/controls.h"
#include "shell/window_waits.h"

#include <string>
#include <string_view>

namespace tv {

// The busy pointer with the Update Now button, and the tray tip.
class WindowSignals final {
public:
    static constexpr std::size_t kMaxTipCharacters = 63;

    WindowSignals(platform::Desktop& desktop, WindowWaits& waits, Button& updateNow)
        : m_desktop(desktop)
        , m_waits(waits)
        , m_updateNow(updateNow)
    {
    }

    void SetReady(bool ready);
    // Cut to 63 characters, the most a tray tip holds.
    void SetTrayTip(const std::string& text);

private:
    platform::Desktop& m_desktop;
    WindowWaits& m_waits;
    Button& m_updateNow;
};

// The first `count` characters: code points of valid UTF-8, else bytes, so a
// cut never leaves half a character behind.
std::string firstCharacters(std::string_view text, std::size_t count);

} // namespace tv
