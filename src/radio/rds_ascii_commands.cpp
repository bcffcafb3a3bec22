#include "radio/rds_ascii_commands.h"

#include "shell/text.h"

#include <algorithm>

namespace tv::rds {
namespace {

// The station name and each frame of it: 8 characters.
constexpr std::size_t kStationNameLength = 8;
// RT+ gives the second tag's length 5 bits: at most 32 characters.
constexpr int kLongestSecondTag = 32;

std::string_view ending(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::Lf: return "\n";
    }
    return "\r\n";
}

AsciiCommand command(std::string_view name, std::string_view value, LineEnd lineEnd)
{
    std::string line(name);
    line += value;
    line += ending(lineEnd);
    std::string shownName(name);
    if (!shownName.empty() && shownName.back() == '=')
        shownName.pop_back();
    return {shownName, line};
}

// "type,start,length-1"; an absent tag is the dummy class.
std::string tagField(const RadioTag* tag)
{
    if (!tag)
        return "0,0,0";
    return std::to_string(tag->type) + ',' + std::to_string(tag->start) + ',' + std::to_string(tag->length - 1);
}

const RadioTag* tagOfType(const RadioText& text, int type)
{
    const auto at = std::find_if(text.tags.begin(), text.tags.end(), [&](const RadioTag& t) { return t.type == type; });
    return at == text.tags.end() ? nullptr : &*at;
}

} // namespace

std::optional<LineEnd> lineEndNamed(std::string_view name)
{
    if (text::equalsIgnoreCase(name, "crlf"))
        return LineEnd::CrLf;
    if (text::equalsIgnoreCase(name, "cr"))
        return LineEnd::Cr;
    if (text::equalsIgnoreCase(name, "lf"))
        return LineEnd::Lf;
    return std::nullopt;
}

std::vector<AsciiCommand> radioTextCommands(const RadioText& text, const AsciiDialect& dialect)
{
    std::vector<AsciiCommand> commands{command(dialect.textCommand, text.bytes, dialect.lineEnd)};
    if (!dialect.plus)
        return commands;
    if (text.running) {
        const RadioTag* first = tagOfType(text, kItemArtist);
        const RadioTag* second = tagOfType(text, kItemTitle);
        // The artist goes first, unless the title is too long for the second place.
        if (second && second->length > kLongestSecondTag)
            std::swap(first, second);
        commands.push_back(command("RTP=", tagField(first) + ',' + tagField(second), dialect.lineEnd));
    }
    commands.push_back(command("RTPRUN=", text.running ? "1" : "0", dialect.lineEnd));
    return commands;
}

AsciiCommand stationNameCommand(std::string_view name, RadioCharset charset, LineEnd lineEnd)
{
    const RadioCharacters characters = cutToLimit(toRadioCharset(name, charset), kStationNameLength);
    return command("PS=", characters.bytes, lineEnd);
}

} // namespace tv::rds
