#include "shell/window_signals.h"

#include "shell/text.h"

namespace tv {

void WindowSignals::SetReady(bool ready)
{
    if (ready) {
        m_desktop.setBusyPointer(false);
        m_updateNow.setEnabled(true);
        return;
    }
    m_desktop.setBusyPointer(true);
    // One pass of events so the pointer shows before the work starts.
    m_waits.pass(0);
    m_updateNow.setEnabled(false);
}

void WindowSignals::SetTrayTip(const std::string& text)
{
    m_desktop.setTrayTip(firstCharacters(text, kMaxTipCharacters));
}

std::string firstCharacters(std::string_view text, std::size_t count)
{
    if (!text::isValidUtf8(text))
        return std::string(text.substr(0, count));
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

} // namespace tv
