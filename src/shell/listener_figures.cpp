#include "shell/listener_figures.h"

namespace tv {
namespace {

std::string withoutBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

std::string counts(const StreamPanel& panel)
{
    return std::to_string(panel.listeners) + "/" +
           (panel.maxListeners ? std::to_string(*panel.maxListeners) : std::string("-"));
}

} // namespace

ListenerFigures::ListenerFigures(std::array<Label, kServerCount>& panels, Label& historyFrame)
    : m_panels(panels), m_historyFrame(historyFrame)
{
}

std::string panelCaption(int i, const StreamPanel& panel)
{
    const std::string slot = std::to_string(i + 1);
    switch (panel.state) {
    case StreamPanel::State::Blank:
        return {};
    case StreamPanel::State::Disconnected:
        return "Server" + slot + " Disconnected";
    case StreamPanel::State::Connecting:
        return "Server" + slot + "Connecting..";
    case StreamPanel::State::Down:
        return "!! Stream Down !!";
    case StreamPanel::State::Refused:
        return "Stream " + slot + ": " + panel.refusal;
    case StreamPanel::State::Updated:
        return "Stream " + slot + ": updated";
    case StreamPanel::State::Counted:
        return "Stream " + slot + ": " + counts(panel) + " Peak: " + std::to_string(panel.peak);
    }
    return {};
}

void ListenerFigures::setStream(int i, StreamPanel panel)
{
    const auto at = static_cast<std::size_t>(i);
    m_panels.at(at).setCaption(panelCaption(i, panel));
    m_streams.at(at) = std::move(panel);
    streamSet.tell(i, m_streams.at(at));
}

void ListenerFigures::setService(ServiceFigures figures)
{
    m_service = figures;
    m_historyFrame.setCaption("Live365 [Peak: " + std::to_string(figures.peak) + "] Service has: " +
                              std::to_string(figures.listeners) + " listeners.");
    serviceSet.tell(figures);
}

std::string ListenerFigures::trayTip() const
{
    std::string tip;
    for (int i = 0; i < kServerCount; ++i) {
        const StreamPanel& panel = stream(i);
        if (i > 0)
            tip += "|";
        if (panel.state == StreamPanel::State::Counted)
            tip += withoutBlanks("Stream " + std::to_string(i + 1) + ": " + counts(panel));
        else if (panel.state != StreamPanel::State::Disconnected)
            tip += withoutBlanks(panelCaption(i, panel));
    }
    tip += "|";
    if (m_service)
        tip += "365:" + std::to_string(m_service->listeners) + "listeners.";
    return tip;
}

} // namespace tv
