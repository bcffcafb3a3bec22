#pragma once

#include "shell/event.h"
#include "shell/controls.h"
#include "shell/server_count.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tv {

// What each streaming server's panel stands for.
struct StreamPanel {
    enum class State { Blank, Disconnected, Connecting, Down, Refused, Updated, Counted };
    State state = State::Blank;
    // Counted: the server's figures; the maximum when the server tells it.
    std::int32_t listeners = 0;
    std::optional<std::int32_t> maxListeners{};
    std::int32_t peak = 0;
    // Refused: what the server refused, as the panel says it.
    std::string refusal{};
};

// The station service's figures.
struct ServiceFigures {
    std::int16_t peak = 0;
    std::int16_t listeners = 0;
};

// The figures the window shows: each stream's state and listeners, and the
// station service's listeners. The status-bar panels, the history frame's
// caption and the tray tip are all drawn from them.
class ListenerFigures final {
public:
    ListenerFigures(std::array<Label, kServerCount>& panels, Label& historyFrame);

    // Row i's figures, its panel drawn anew.
    void setStream(int i, StreamPanel panel);
    const StreamPanel& stream(int i) const { return m_streams.at(static_cast<std::size_t>(i)); }
    void setService(ServiceFigures figures);
    const std::optional<ServiceFigures>& service() const { return m_service; }

    // Each stream's panel up to its peak, then the service's listeners,
    // without blanks, joined by "|"; a disconnected row adds nothing.
    std::string trayTip() const;

    // Hear each figure as it is set.
    Event<int, StreamPanel> streamSet;
    Event<ServiceFigures> serviceSet;

private:
    std::array<Label, kServerCount>& m_panels;
    Label& m_historyFrame;
    std::array<StreamPanel, kServerCount> m_streams;
    std::optional<ServiceFigures> m_service;
};

// The panel's caption for row i (0-based).
std::string panelCaption(int i, const StreamPanel& panel);

} // namespace tv
