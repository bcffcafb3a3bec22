#pragma once

#include "radio/rds_encoder_row.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// The RDS encoder rows, up to four, as the settings keep them.
class RdsEncoders final {
public:
    static constexpr int kRows = 4;
    // A row's outcome for the play history: its name, and empty when its text is on its way, else why not.
    using Outcome = std::pair<std::string, std::string>;

    RdsEncoders(const Settings& settings, platform::DeviceFactory& devices, ActivityLog& log,
                const platform::Clock& clock);

    // Reads the rows' settings: a row switched on opens its link now and keeps it open.
    void configure();
    // The song, or `song.text` when it is no song, to every row that is on, at the start of a run.
    std::vector<Outcome> show(const SongValues& song, bool isSong);
    // A row's commands still wait for its link: a single update waits for them before the program ends.
    bool sending() const;

private:
    const Settings& m_settings;
    std::array<std::unique_ptr<RdsEncoderRow>, kRows> m_rows;
};

} // namespace tv
