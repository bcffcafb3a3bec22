#include "history/play_journal.h"

#include "history/stored_play.h"
#include "shell/failure.h"
#include "shell/files.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <random>
#include <system_error>

namespace tv::history {
namespace {

using Json = nlohmann::json;

constexpr const char* kTakenPrefix = "history-journal.";
constexpr const char* kTakenSuffix = ".taken";

bool isJournal(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    return name == PlayJournal::kFileName || (name.starts_with(kTakenPrefix) && name.ends_with(kTakenSuffix));
}

std::string takenName()
{
    std::mt19937_64 random{std::random_device{}()};
    return kTakenPrefix + std::to_string(random()) + kTakenSuffix;
}

} // namespace

std::string journalLine(const PlayRecord& play)
{
    Json line = Json::array({play.caughtUp});
    for (const std::optional<std::string>& value : storedRow(inUtf8(play), ""))
        line.push_back(value ? Json(*value) : Json(nullptr));
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<PlayRecord> playOfJournalLine(const std::string& line)
{
    const Json json = Json::parse(line, nullptr, false);
    // The caught-up flag, then the columns: a line the version before kept ends at the writer and tells no
    // length, but is a play all the same.
    if (!json.is_array() || json.size() < kWriter + 2 || json.size() > kPlayColumns.size() + 1 ||
        !json[0].is_boolean())
        return std::nullopt;
    StoredRow row;
    for (std::size_t i = 0; i + 1 < json.size(); ++i) {
        const Json& value = json[i + 1];
        if (value.is_string())
            row[i] = value.get<std::string>();
        else if (!value.is_null())
            return std::nullopt;
    }
    try {
        PlayRecord play = playOfRow(row);
        play.caughtUp = json[0].get<bool>();
        return play;
    } catch (const HistoryError&) {
        return std::nullopt;
    }
}

PlayJournal::PlayJournal(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::vector<PlayRecord> PlayJournal::take()
{
    // Every journal there is, also one a start before took and could not finish: writing a play again adds
    // nothing.
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        if (isJournal(entry.path()))
            found.push_back(entry.path());
    std::vector<PlayRecord> plays;
    std::map<std::string, std::size_t> byId;
    for (const std::filesystem::path& file : found) {
        // Moved aside first: a run that ends meanwhile starts a journal of its own.
        const std::filesystem::path taken = m_folder / takenName();
        std::filesystem::rename(file, taken, error);
        if (error)
            continue;
        m_taken.push_back(taken);
        std::ifstream in(taken, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::optional<PlayRecord> play = playOfJournalLine(line);
            if (!play)
                continue;
            if (const auto known = byId.find(play->id); known != byId.end()) {
                plays[known->second] = std::move(*play);
            } else {
                byId[play->id] = plays.size();
                plays.push_back(std::move(*play));
            }
        }
    }
    return plays;
}

void PlayJournal::written()
{
    std::error_code error;
    for (const std::filesystem::path& file : m_taken)
        std::filesystem::remove(file, error);
    m_taken.clear();
}

std::string PlayJournal::keep(const std::vector<PlayRecord>& plays)
{
    std::string lines;
    for (const PlayRecord& play : plays)
        lines += journalLine(play);
    try {
        appendDurably(m_folder / kFileName, lines);
    } catch (const Failure& failure) {
        return (m_folder / kFileName).string() + ": " + failure.what();
    }
    written();
    return {};
}

} // namespace tv::history
