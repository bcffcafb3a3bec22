#pragma once

#include "platform/clock.h"

#include <string>

namespace tv {

// Fixed, readable local forms: "12/12/2026 21:05:03" and "21:05:03".
std::string generalDate(const platform::LocalDateTime& t);
std::string longTime(const platform::LocalDateTime& t);

} // namespace tv
