#include "input/input_choice.h"

#include "input/http_push_source.h"
#include "input/now_playing_file_source.h"
#include "input/played_log_input.h"
#include "input/rivendell_pad_source.h"
#include "input/source_input.h"
#include "input/stream_status_source.h"
#include "shell/numbers.h"
#include "shell/skip_failure.h"

#include <string>

namespace tv {
namespace {

// A name no input answers to: nothing is read, and the Main tab and the log say why.
class UnknownSource final : public SongSource {
public:
    explicit UnknownSource(std::string name) : m_name(std::move(name)) {}
    void start(SongSink& sink) override
    {
        sink.stateChanged({false, "unknown PlayoutInput \"" + m_name +
                                      "\" (cartwell, rivendell, file, http or stream): nothing is read"});
    }

private:
    std::string m_name;
};

// A whole number the operator typed, or `fallback` when it is none; never below `least`.
int wholeNumber(const std::string& text, int fallback, int least)
{
    int value = fallback;
    skipOnFailure([&] { value = numbers::toInt16(text); });
    return value < least ? least : value;
}

} // namespace

std::unique_ptr<SongSource> ChosenInput::sourceNamed(const InputSettings& chosen)
{
    const InputParts& parts = m_parts;
    if (chosen.input == "rivendell")
        return std::make_unique<RivendellPadSource>(
            RivendellPadConfig{chosen.rivendellAddress, wholeNumber(chosen.rivendellMachine, 1, 0),
                               chosen.rivendellOnAirOnly},
            parts.devices);
    if (chosen.input == "file")
        return std::make_unique<NowPlayingFileSource>(NowPlayingFileConfig{chosen.file, chosen.format, chosen.fields},
                                                      parts.devices);
    if (chosen.input == "http") {
        m_listener = parts.devices.createHttpListener();
        m_server = std::make_unique<HttpServer>(
            *m_listener, HttpServerSettings{chosen.listenAddress, chosen.token, parts.timeOut.seconds()});
        return std::make_unique<HttpPushSource>(*m_server);
    }
    if (chosen.input == "stream")
        return std::make_unique<StreamStatusSource>(
            StreamStatusSource::Config{chosen.url, chosen.streamKind, chosen.mount,
                                       wholeNumber(chosen.pollSeconds, 5, 1)},
            parts.devices, parts.web, parts.clock);
    return std::make_unique<UnknownSource>(chosen.input);
}

ChosenInput::ChosenInput(const InputParts& parts) : m_parts(parts)
{
    build(InputSettings{});
}

void ChosenInput::start()
{
    if (const InputSettings chosen = InputSettings::read(m_parts.settings); chosen.input != m_name)
        build(chosen);
    m_input->start();
}

void ChosenInput::restart()
{
    build(InputSettings::read(m_parts.settings));
    m_input->start();
}

void ChosenInput::build(const InputSettings& chosen)
{
    // The input before goes first: a source that listens frees its address for the next.
    m_input.reset();
    m_server.reset();
    m_listener.reset();
    // The played log, as when nothing else is chosen.
    if (chosen.input == InputSettings{}.input)
        m_input = std::make_unique<PlayedLogInput>(m_parts.devices, m_parts.reader);
    else
        m_input = std::make_unique<SourceInput>(chosen.input, sourceNamed(chosen), m_parts.rules, m_parts.log,
                                                m_parts.clock);
    m_name = chosen.input;
    m_input->arrived.follow([this] { arrived.tell(); });
    m_input->ended.follow([this] { ended.tell(); });
    m_input->captionChanged.follow([this] { captionChanged.tell(); });
}

} // namespace tv
