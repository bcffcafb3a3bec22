#pragma once

#include <string>
#include <string_view>

namespace tv::test {

// A UECP frame taken apart, or why it is no frame: the checks a receiving
// encoder makes (framing bytes, stuffing, length, CRC).
struct UecpFrame {
    std::string fault; // empty for a sound frame
    int site = 0;
    int encoder = 0;
    int sequence = 0;
    std::string message;
};

UecpFrame decodeUecpFrame(std::string_view bytes);

// The RadioText message element (0x0A) taken apart.
struct UecpRadioText {
    std::string fault;
    int dataSet = 0;
    int programmeService = 0;
    int bufferConfiguration = 0;
    int transmissions = 0;
    bool toggle = false;
    bool cleared = false; // length 0: the buffer is emptied
    std::string text;     // bytes of the RDS table
};

UecpRadioText decodeUecpRadioText(std::string_view message);

} // namespace tv::test
