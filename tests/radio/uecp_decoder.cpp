#include "uecp_decoder.h"

#include <cstdint>
#include <utility>

namespace tv::test {
namespace {

// Written apart from the product's, bit by bit as the standard describes it.
std::uint16_t crcCcittInverted(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFF;
    for (const char c : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((static_cast<unsigned char>(c) >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = (crc << 1) & 0xFFFF;
            if (in != top)
                crc ^= 0x1021;
        }
    }
    return static_cast<std::uint16_t>(~crc & 0xFFFF);
}

UecpFrame frameFault(std::string fault)
{
    UecpFrame frame;
    frame.fault = std::move(fault);
    return frame;
}

UecpRadioText radioTextFault(std::string fault)
{
    UecpRadioText rt;
    rt.fault = std::move(fault);
    return rt;
}

unsigned byteAt(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

} // namespace

UecpFrame decodeUecpFrame(std::string_view bytes)
{
    UecpFrame frame;
    if (bytes.size() < 2 || byteAt(bytes, 0) != 0xFE || byteAt(bytes, bytes.size() - 1) != 0xFF)
        return frameFault("not framed by 0xFE ... 0xFF");
    std::string body;
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i) {
        const unsigned b = byteAt(bytes, i);
        if (b == 0xFE || b == 0xFF)
            return frameFault("a framing byte inside the frame");
        if (b != 0xFD) {
            body += static_cast<char>(b);
            continue;
        }
        if (i + 2 >= bytes.size() || byteAt(bytes, i + 1) > 2)
            return frameFault("a bad stuffing sequence");
        body += static_cast<char>(0xFD + byteAt(bytes, ++i));
    }
    if (body.size() < 6)
        return frameFault("too short");
    const std::size_t length = byteAt(body, 3);
    if (body.size() != 4 + length + 2)
        return frameFault("the message-field length is " + std::to_string(length) + " but the field holds " +
                std::to_string(body.size() - 6));
    const unsigned crc = (byteAt(body, body.size() - 2) << 8) | byteAt(body, body.size() - 1);
    if (crc != crcCcittInverted(std::string_view(body).substr(0, body.size() - 2)))
        return frameFault("a wrong CRC");
    const unsigned address = (byteAt(body, 0) << 8) | byteAt(body, 1);
    frame.site = static_cast<int>(address >> 6);
    frame.encoder = static_cast<int>(address & 0x3F);
    frame.sequence = static_cast<int>(byteAt(body, 2));
    frame.message = body.substr(4, length);
    return frame;
}

UecpRadioText decodeUecpRadioText(std::string_view message)
{
    UecpRadioText rt;
    if (message.size() < 4 || byteAt(message, 0) != 0x0A)
        return radioTextFault("no RadioText element");
    rt.dataSet = static_cast<int>(byteAt(message, 1));
    rt.programmeService = static_cast<int>(byteAt(message, 2));
    const std::size_t length = byteAt(message, 3);
    if (message.size() != 4 + length)
        return radioTextFault("the element length is " + std::to_string(length) + " but it holds " + std::to_string(message.size() - 4));
    if (length == 0) {
        rt.cleared = true;
        return rt;
    }
    const unsigned configuration = byteAt(message, 4);
    if (configuration & 0x80)
        return radioTextFault("bit 7 of the configuration is set");
    rt.bufferConfiguration = static_cast<int>((configuration >> 5) & 3);
    rt.transmissions = static_cast<int>((configuration >> 1) & 0xF);
    rt.toggle = (configuration & 1) != 0;
    rt.text = message.substr(5);
    if (rt.text.size() > 64)
        return radioTextFault("a text longer than 64");
    return rt;
}

} // namespace tv::test
