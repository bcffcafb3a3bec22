#pragma once

#include <optional>

// The RDS character table (EN 50067 Annex E, the basic set G0) that RadioText,
// the station name and UECP's texts are sent in.
namespace tv::rds {

// The byte of a character in the table, or nothing when it has no place there.
std::optional<unsigned char> byteOfCharacter(char32_t character);
// The character a byte stands for, or 0 for a byte the table leaves unassigned
// (the control codes, 0x7F and 0xFF).
char32_t characterOfByte(unsigned char byte);

} // namespace tv::rds
