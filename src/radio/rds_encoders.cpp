#include "radio/rds_encoders.h"

namespace tv {

RdsEncoders::RdsEncoders(const Settings& settings, platform::DeviceFactory& devices, ActivityLog& log,
                         const platform::Clock& clock)
    : m_settings(settings)
{
    for (int row = 0; row < kRows; ++row)
        m_rows[static_cast<std::size_t>(row)] = std::make_unique<RdsEncoderRow>(row, devices, log, clock);
}

void RdsEncoders::configure()
{
    for (int row = 0; row < kRows; ++row)
        m_rows[static_cast<std::size_t>(row)]->configure(RdsRowSettings::read(m_settings, row));
}

bool RdsEncoders::sending() const
{
    for (const std::unique_ptr<RdsEncoderRow>& row : m_rows)
        if (row->sending())
            return true;
    return false;
}

std::vector<RdsEncoders::Outcome> RdsEncoders::show(const SongValues& song, bool isSong)
{
    // The settings may have changed since the last run (the dialog, another process's save).
    configure();
    std::vector<Outcome> outcomes;
    for (const std::unique_ptr<RdsEncoderRow>& row : m_rows)
        if (std::optional<std::string> failure = row->show(song, isSong))
            outcomes.emplace_back(row->name(), std::move(*failure));
    return outcomes;
}

} // namespace tv
