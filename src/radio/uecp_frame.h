#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UECP, the RDS Forum's Universal Encoder Communication Protocol (SPB 490).
namespace tv::uecp {

// Which encoders a frame is for: site and encoder 0 address all.
struct Address {
    int site = 0;    // 10 bits
    int encoder = 0; // 6 bits
};

// SPB 490: CRC-CCITT (polynomial 0x1021, start 0xFFFF), the result inverted.
std::uint16_t crc(std::string_view bytes);

// The sequence counter after `previous`: 1 to 255, then 1 again (0 means "not counted").
int nextSequence(int previous);

// A whole frame: start 0xFE, address, sequence, message-field length, message,
// CRC over address to message, stop 0xFF; between start and stop the bytes
// 0xFD, 0xFE and 0xFF sent as 0xFD 0x00, 0xFD 0x01 and 0xFD 0x02. A message
// field holds at most 255 bytes.
std::string frame(Address address, int sequence, std::string_view message);

// Message element 0x0A, RadioText, for data set and programme service 0: the
// text (bytes of the RDS table, at most 64) replaces the encoder's buffer,
// repeated until the next, its A/B flag set to `toggle`. An empty text clears
// the buffer.
std::string radioTextMessage(std::string_view text, bool toggle);

// Message element 0x02, the station name: 8 bytes of the RDS table, blanks
// added or the rest dropped.
std::string stationNameMessage(std::string_view name);

} // namespace tv::uecp
