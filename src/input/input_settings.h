#pragma once

#include "shell/settings.h"

#include <string>

namespace tv {

// The settings of the playout inputs, under their keys, with their defaults: read once for the input chosen and
// for the Configure menu's dialog.
struct InputSettings {
    std::string input = "cartwell";                   // "PlayoutInput"
    std::string rivendellAddress = "127.0.0.1:34289"; // "RivendellAddress"
    std::string rivendellMachine = "1";               // "RivendellMachine"
    bool rivendellOnAirOnly = true;                   // "RivendellOnAirOnly"
    std::string file;                                 // "InputFile"
    std::string format = "text";                      // "InputFormat": text, json or xml
    std::string fields;                               // "InputFields"
    std::string listenAddress = "127.0.0.1:8745";     // "ListenAddress"
    std::string token;                                // "InputToken", in the secret store
    std::string url;                                  // "InputUrl"
    std::string streamKind = "icecast";               // "InputStreamKind"
    std::string mount;                                // "InputMount"
    std::string pollSeconds = "5";                    // "InputPollSeconds"

    static InputSettings read(const Settings& settings);
    // Saves what differs from `before`.
    void save(Settings& settings, const InputSettings& before) const;

    friend bool operator==(const InputSettings&, const InputSettings&) = default;
};

// The Configure menu's dialog of the input: the input to read and its settings.
class InputSettingsDialog {
public:
    virtual ~InputSettingsDialog() = default;
    // True when accepted, with `settings` then holding what was chosen.
    virtual bool edit(InputSettings& settings) = 0;
};

} // namespace tv
