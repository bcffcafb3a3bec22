#include "history/play_history.h"

#include "history/history_settings.h"

#include <exception>

namespace tv::history {
namespace {

// Stands for the store the settings name when they name none the program can use: every call fails with why.
class UnusableStore final : public HistoryStore {
public:
    explicit UnusableStore(std::string why) : m_why(std::move(why)) {}

    std::string where() const override { return "no store"; }
    void write(std::span<const PlayRecord>) override { throw HistoryError(m_why); }
    PlayList plays(Day, Day) override { throw HistoryError(m_why); }
    std::uint64_t removeBefore(Day) override { throw HistoryError(m_why); }

private:
    std::string m_why;
};

std::vector<std::filesystem::path> filesOf(const Settings& settings, const std::filesystem::path& programFolder)
{
    try {
        return historyFiles(settings, programFolder);
    } catch (const HistoryError&) {
        return {programFolder / PlayJournal::kFileName};
    }
}

std::unique_ptr<HistoryStore> storeOf(const Settings& settings, const std::filesystem::path& programFolder)
{
    try {
        return openHistoryStore(settings, programFolder);
    } catch (const HistoryError& e) {
        return std::make_unique<UnusableStore>(e.what());
    }
}

} // namespace

PlayHistory::PlayHistory(const Settings& settings, const std::filesystem::path& programFolder,
                         const platform::Clock& clock, std::unique_ptr<platform::Timer> timer, ActivityLog& log)
    : m_files(filesOf(settings, programFolder)), m_store(storeOf(settings, programFolder)), m_journal(programFolder),
      m_recorder(*m_store, m_runner, clock, std::move(timer), log, settings.GetSetting(kStationKey, ""), &m_journal)
{
    m_recorder.keepDays(historyDays(settings));
}

PlayHistory::~PlayHistory()
{
    finish();
}

void PlayHistory::withStore(const std::function<void(HistoryStore& store)>& use)
{
    // What is read holds the plays that were still waiting in memory.
    m_recorder.writeWaiting();
    std::exception_ptr failure;
    m_runner.post([&] {
        try {
            use(*m_store);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    m_runner.drain();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tv::history
