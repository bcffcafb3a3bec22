#pragma once

#include "platform/encoder_link.h"

#include <string>
#include <string_view>
#include <variant>

namespace tv {

// An encoder's address as the setting holds it: "tcp://host:port",
// "udp://host:port", "serial:/dev/ttyUSB0" (at `baud`) or "pipe:/path".
// The address taken apart, or why it is none of these.
std::variant<platform::EncoderAddress, std::string> parseEncoderAddress(std::string_view text, int baud);

} // namespace tv
