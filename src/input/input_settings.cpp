#include "input/input_settings.h"

#include "shell/numbers.h"
#include "shell/skip_failure.h"

#include <array>
#include <utility>

namespace tv {
namespace {

// Each text setting of the inputs, by its key.
constexpr std::array kTextKeys{
    std::pair{"PlayoutInput", &InputSettings::input},     std::pair{"RivendellAddress", &InputSettings::rivendellAddress},
    std::pair{"RivendellMachine", &InputSettings::rivendellMachine}, std::pair{"InputFile", &InputSettings::file},
    std::pair{"InputFormat", &InputSettings::format},     std::pair{"InputFields", &InputSettings::fields},
    std::pair{"ListenAddress", &InputSettings::listenAddress}, std::pair{"InputToken", &InputSettings::token},
    std::pair{"InputUrl", &InputSettings::url},           std::pair{"InputStreamKind", &InputSettings::streamKind},
    std::pair{"InputMount", &InputSettings::mount},       std::pair{"InputPollSeconds", &InputSettings::pollSeconds},
};

constexpr const char* kOnAirOnlyKey = "RivendellOnAirOnly";

} // namespace

InputSettings InputSettings::read(const Settings& settings)
{
    InputSettings read;
    for (const auto& [key, field] : kTextKeys)
        read.*field = settings.GetSetting(key, read.*field);
    skipOnFailure([&] { read.rivendellOnAirOnly = numbers::toBool(settings.GetSetting(kOnAirOnlyKey, "1")); });
    return read;
}

void InputSettings::save(Settings& settings, const InputSettings& before) const
{
    for (const auto& [key, field] : kTextKeys)
        if (this->*field != before.*field)
            settings.SaveSetting(key, this->*field);
    if (rivendellOnAirOnly != before.rivendellOnAirOnly)
        settings.SaveSetting(kOnAirOnlyKey, rivendellOnAirOnly ? "1" : "0");
}

} // namespace tv
