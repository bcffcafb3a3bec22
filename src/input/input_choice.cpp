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

constexpr const char* kDefaultInput = "cartwell";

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

int pollSeconds(const Settings& settings)
{
    int seconds = 5;
    skipOnFailure([&] { seconds = numbers::toInt16(settings.GetSetting("InputPollSeconds", "5")); });
    return seconds < 1 ? 1 : seconds;
}

bool onSetting(const Settings& settings, const std::string& key, bool defaultValue)
{
    bool on = defaultValue;
    skipOnFailure([&] { on = numbers::toBool(settings.GetSetting(key, defaultValue ? "1" : "0")); });
    return on;
}

int machineOf(const Settings& settings)
{
    int machine = 1;
    skipOnFailure([&] { machine = numbers::toInt16(settings.GetSetting("RivendellMachine", "1")); });
    return machine;
}

} // namespace

std::unique_ptr<SongSource> ChosenInput::sourceNamed(const std::string& name)
{
    const InputParts& parts = m_parts;
    const Settings& settings = parts.settings;
    if (name == "rivendell")
        return std::make_unique<RivendellPadSource>(
            RivendellPadConfig{settings.GetSetting("RivendellAddress", "127.0.0.1:34289"), machineOf(settings),
                               onSetting(settings, "RivendellOnAirOnly", true)},
            parts.devices);
    if (name == "file")
        return std::make_unique<NowPlayingFileSource>(
            NowPlayingFileConfig{settings.GetSetting("InputFile", ""), settings.GetSetting("InputFormat", "text"),
                                 settings.GetSetting("InputFields", "")},
            parts.devices);
    if (name == "http") {
        m_listener = parts.devices.createHttpListener();
        m_server = std::make_unique<HttpServer>(
            *m_listener, HttpServerSettings{settings.GetSetting("ListenAddress", "127.0.0.1:8745"),
                                            settings.GetSetting("InputToken", ""), parts.timeOut.seconds()});
        return std::make_unique<HttpPushSource>(*m_server);
    }
    if (name == "stream")
        return std::make_unique<StreamStatusSource>(
            StreamStatusSource::Config{settings.GetSetting("InputUrl", ""),
                                       settings.GetSetting("InputStreamKind", "icecast"),
                                       settings.GetSetting("InputMount", ""), pollSeconds(settings)},
            parts.devices, parts.web, parts.clock);
    return std::make_unique<UnknownSource>(name);
}

ChosenInput::ChosenInput(const InputParts& parts) : m_parts(parts)
{
    build(kDefaultInput);
}

void ChosenInput::start()
{
    if (const std::string name = m_parts.settings.GetSetting("PlayoutInput", kDefaultInput); name != m_name)
        build(name);
    m_input->start();
}

void ChosenInput::restart()
{
    build(m_parts.settings.GetSetting("PlayoutInput", kDefaultInput));
    m_input->start();
}

void ChosenInput::build(const std::string& name)
{
    // The input before goes first: a source that listens frees its address for the next.
    m_input.reset();
    m_server.reset();
    m_listener.reset();
    if (name == kDefaultInput)
        m_input = std::make_unique<PlayedLogInput>(m_parts.devices, m_parts.reader);
    else
        m_input = std::make_unique<SourceInput>(name, sourceNamed(name), m_parts.rules, m_parts.log,
                                                m_parts.clock);
    m_name = name;
    m_input->arrived.follow([this] { arrived.tell(); });
    m_input->ended.follow([this] { ended.tell(); });
    m_input->captionChanged.follow([this] { captionChanged.tell(); });
}

} // namespace tv
