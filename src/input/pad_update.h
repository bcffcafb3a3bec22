#pragma once

#include "input/song_source.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Which of Rivendell's log machines the program follows.
struct PadChoice {
    int machine = 1;
    // Only while the machine's on-air flag is set.
    bool onAirOnly = true;
};

// What one update of Rivendell's PAD service means for the program.
struct PadUpdate {
    enum class Kind {
        Song,    // the chosen machine plays `song`
        EndPlay, // the chosen machine plays nothing
        Ignored, // another machine, off air, or nothing with a title
        NotPad,  // no JSON, or no "padUpdate" object in it
    };
    Kind kind = Kind::Ignored;
    IncomingSong song{};
};

// One JSON document of the PAD service read for `choice`.
PadUpdate readPadUpdate(std::string_view document, const PadChoice& choice);

// Cuts the PAD service's byte stream into its documents: lines, each document ended by an empty line (CR LF, or
// a bare LF). A document that runs past kMostDocumentBytes without its end stops the stream: none of it is kept.
class PadFrames final {
public:
    static constexpr std::size_t kMostDocumentBytes = 64 * 1024;

    // The documents `bytes` completed, oldest first. Nothing more once overflowed().
    std::vector<std::string> feed(std::string_view bytes);
    bool overflowed() const { return m_overflowed; }
    // Forgets what was read, for a new connection.
    void reset();

private:
    std::string m_pending;       // the lines of the document under way
    std::size_t m_lineStart = 0; // where its last, unfinished line starts
    bool m_overflowed = false;
};

} // namespace tv
