#include "radio/uecp_frame.h"

#include <algorithm>

namespace tv::uecp {
namespace {

constexpr unsigned char kStart = 0xFE;
constexpr unsigned char kStop = 0xFF;
constexpr unsigned char kEscape = 0xFD;
constexpr std::size_t kLongestMessage = 255;
constexpr std::size_t kLongestRadioText = 64;
constexpr std::size_t kStationNameLength = 8;
constexpr unsigned char kRadioText = 0x0A;
constexpr unsigned char kStationName = 0x02;
// Data set and programme service 0: the data set on air, and the service a single-programme encoder has.
constexpr unsigned char kDataSet = 0;
constexpr unsigned char kProgrammeService = 0;
// EN 50067 3.1.5.3: a RadioText shorter than the whole display ends with a carriage return.
constexpr char kEndOfText = 0x0D;

void appendStuffed(unsigned char b, std::string& out)
{
    // SPB 490: the three framing bytes never appear inside a frame.
    if (b >= kEscape) {
        out += static_cast<char>(kEscape);
        out += static_cast<char>(b - kEscape);
    } else {
        out += static_cast<char>(b);
    }
}

} // namespace

std::uint16_t crc(std::string_view bytes)
{
    std::uint16_t value = 0xFFFF;
    for (const char c : bytes) {
        value ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? static_cast<std::uint16_t>((value << 1) ^ 0x1021) : static_cast<std::uint16_t>(value << 1);
    }
    return static_cast<std::uint16_t>(~value);
}

int nextSequence(int previous)
{
    return previous >= 1 && previous < 255 ? previous + 1 : 1;
}

std::string frame(Address address, int sequence, std::string_view message)
{
    message = message.substr(0, kLongestMessage);
    const unsigned addressBits = (static_cast<unsigned>(address.site & 0x3FF) << 6) | static_cast<unsigned>(address.encoder & 0x3F);
    std::string body;
    body += static_cast<char>(addressBits >> 8);
    body += static_cast<char>(addressBits & 0xFF);
    body += static_cast<char>(sequence & 0xFF);
    body += static_cast<char>(message.size());
    body += message;
    const std::uint16_t check = crc(body);
    body += static_cast<char>(check >> 8);
    body += static_cast<char>(check & 0xFF);

    std::string out(1, static_cast<char>(kStart));
    for (const char c : body)
        appendStuffed(static_cast<unsigned char>(c), out);
    out += static_cast<char>(kStop);
    return out;
}

std::string radioTextMessage(std::string_view text, bool toggle)
{
    text = text.substr(0, kLongestRadioText);
    std::string message{static_cast<char>(kRadioText), static_cast<char>(kDataSet), static_cast<char>(kProgrammeService)};
    if (text.empty()) {
        // SPB 490: a message element length of 0 clears the buffer.
        message += '\0';
        return message;
    }
    std::string characters(text);
    if (characters.size() < kLongestRadioText)
        characters += kEndOfText;
    // SPB 490: buffer configuration in bits 6-5 (00: replace), number of
    // transmissions in bits 4-1 (0: until replaced), the A/B flag in bit 0.
    const unsigned char configuration = toggle ? 1 : 0;
    message += static_cast<char>(characters.size() + 1);
    message += static_cast<char>(configuration);
    message += characters;
    return message;
}

std::string stationNameMessage(std::string_view name)
{
    std::string characters(name.substr(0, kStationNameLength));
    characters.resize(kStationNameLength, ' ');
    return std::string{static_cast<char>(kStationName), static_cast<char>(kDataSet), static_cast<char>(kProgrammeService)} +
           characters;
}

} // namespace tv::uecp
