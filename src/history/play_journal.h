#pragma once

#include "history/play_record.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tv::history {

// The plays that waited for the store when a run ended, kept for the next start to write: one file in the
// program folder, readable by its owner alone, one play a line. Every run that ends with plays waiting adds
// them; a start takes all there are (moving the files aside first, so a run ending meanwhile adds to a new one)
// and removes what it took once the store has it. Writing a play twice keeps it once, so a start that takes
// what another start took too loses nothing and doubles nothing.
class PlayJournal final {
public:
    static constexpr const char* kFileName = "history-journal.jsonl";

    explicit PlayJournal(std::filesystem::path folder);

    // The plays the journal holds, the newest state of each, in the order they were kept. A line that cannot be
    // read is left out.
    std::vector<PlayRecord> take();
    // What was taken is in the store now.
    void written();
    // Adds `plays` for the next start and lets go of what was taken (`plays` holds what still waits of it).
    // The reason when they could not be kept, else empty.
    std::string keep(const std::vector<PlayRecord>& plays);

private:
    std::filesystem::path m_folder;
    std::vector<std::filesystem::path> m_taken;
};

// A play as one line of the journal, and back; nothing when the line holds none.
std::string journalLine(const PlayRecord& play);
std::optional<PlayRecord> playOfJournalLine(const std::string& line);

} // namespace tv::history
