#pragma once

#include "radio/radio_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The ASCII commands most RDS encoders take (Pira's P132 and encoders that
// follow it, software encoders of the same style), one command a line.
namespace tv::rds {

enum class LineEnd { CrLf, Cr, Lf };

// The line end a setting names ("crlf", "cr", "lf"; case ignored), or nothing.
std::optional<LineEnd> lineEndNamed(std::string_view name);

struct AsciiDialect {
    std::string textCommand = "RT1="; // "TEXT=" for Inovonics and DEVA
    LineEnd lineEnd = LineEnd::CrLf;
    bool plus = true; // RT+ tags with a song
};

// One command as sent, its line end included, and its name for the log.
struct AsciiCommand {
    std::string name;
    std::string line;

    bool operator==(const AsciiCommand&) const = default;
};

// The commands that put a RadioText on air: the text, then with RT+ the tags
// and the item-running flag (a text that is no song clears it and sends no tags).
std::vector<AsciiCommand> radioTextCommands(const RadioText& text, const AsciiDialect& dialect);

// The static station name, at most 8 characters of the set, as "PS=".
AsciiCommand stationNameCommand(std::string_view name, RadioCharset charset, LineEnd lineEnd);

} // namespace tv::rds
