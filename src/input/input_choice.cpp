#include "input/input_choice.h"

#include "input/played_log_input.h"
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

std::unique_ptr<SongSource> sourceNamed(const std::string& name, const InputParts& parts)
{
    const Settings& settings = parts.settings;
    if (name == "stream")
        return std::make_unique<StreamStatusSource>(
            StreamStatusSource::Config{settings.GetSetting("InputUrl", ""),
                                       settings.GetSetting("InputStreamKind", "icecast"),
                                       settings.GetSetting("InputMount", ""), pollSeconds(settings)},
            parts.devices, parts.web, parts.clock);
    return std::make_unique<UnknownSource>(name);
}

} // namespace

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
    if (name == kDefaultInput)
        m_input = std::make_unique<PlayedLogInput>(m_parts.devices, m_parts.reader);
    else
        m_input = std::make_unique<SourceInput>(name, sourceNamed(name, m_parts), m_parts.rules, m_parts.log,
                                                m_parts.clock);
    m_name = name;
    m_input->arrived.follow([this] { arrived.tell(); });
    m_input->ended.follow([this] { ended.tell(); });
    m_input->captionChanged.follow([this] { captionChanged.tell(); });
}

} // namespace tv
