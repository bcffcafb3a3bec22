#include "streams/server_feedback.h"

#include "shell/numbers.h"
#include "shell/text.h"


namespace tv {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string everyDigit(std::string_view s)
{
    std::string digits;
    for (const char c : s)
        if (isDigit(c))
            digits += c;
    return digits;
}

std::string leadingDigits(std::string_view s, std::size_t most = 10)
{
    std::size_t n = 0;
    while (n < s.size() && n < most && isDigit(s[n]))
        ++n;
    return std::string(s.substr(0, n));
}

// The server writes the listener count in bold ("with <B>3 of 32"): tags and
// blanks before the number are not part of it.
std::string_view skipLeadingTags(std::string_view s)
{
    for (;;) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        if (s.empty() || s.front() != '<')
            return s;
        const std::size_t end = s.find('>');
        if (end == std::string_view::npos)
            return s;
        s.remove_prefix(end + 1);
    }
}

// A figure stays 0 when its digits are missing or do not fit.
bool takeNumber(const std::string& digits, std::int32_t& figure, std::vector<Failure>& failures)
{
    if (digits.empty())
        return false;
    try {
        figure = numbers::toInt32(digits);
        return true;
    } catch (const Failure& failure) {
        failures.push_back(failure);
        return false;
    }
}

} // namespace

StatusFigures readStatusPage(std::string_view page)
{
    StatusFigures figures;
    const std::size_t peakAt = text::findIgnoreCase(page, "Listener Peak");
    if (peakAt == std::string_view::npos)
        return figures;
    const std::string_view peakWindow = text::window(page, peakAt, 200);
    const std::size_t bold = text::findIgnoreCase(peakWindow, "<b>");
    const std::string_view peakDigits = text::window(peakWindow, bold == std::string_view::npos ? 2 : bold + 3, 10);
    takeNumber(everyDigit(peakDigits), figures.Peak, figures.failures);

    const std::size_t upAt = text::findIgnoreCase(page, "Stream is up");
    if (upAt == std::string_view::npos)
        return figures;
    figures.streamUp = true;
    const std::string_view upWindow = text::window(page, upAt, 200);
    const std::size_t with = text::findIgnoreCase(upWindow, "with");
    const std::string_view counts = text::window(upWindow, with == std::string_view::npos ? 4 : with + 5, 50);
    takeNumber(leadingDigits(skipLeadingTags(counts)), figures.Listeners, figures.failures);
    if (text::containsIgnoreCase(counts, "of")) {
        const std::string maximum = text::trim(text::split(counts, "of").at(1));
        figures.complete = takeNumber(leadingDigits(maximum), figures.MaxListeners, figures.failures);
    }
    return figures;
}

bool ParseServerFeedback(ListenerFigures& listenerFigures, platform::Dialogs& dialogs, WindowIcon& icon,
                         const ProgramFolder& folder, WindowSignals& windowSignals, const std::string& page, int index)
{
    const StatusFigures figures = readStatusPage(page);
    if (!figures.failures.empty() && folder.diagnosticsOn()) {
        for (const Failure& failure : figures.failures)
            dialogs.message({failure.description() + " " + std::to_string(failure.number()),
                             "Error In ParseServerFeedback", platform::Buttons::Ok, platform::Icon::None});
    }

    const std::string slot = std::to_string(index + 1);
    if (!figures.streamUp) {
        listenerFigures.setStream(index, {.state = StreamPanel::State::Down});
        icon.set("icons/MISC02.ICO");
        windowSignals.SetTrayTip("Server " + slot + " Is Down!");
        return false;
    }
    listenerFigures.setStream(index,
                              {.state = StreamPanel::State::Counted,
                               .listeners = figures.Listeners,
                               .maxListeners = figures.MaxListeners,
                               .peak = figures.Peak});
    return figures.complete;
}

} // namespace tv
