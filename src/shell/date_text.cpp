#include "shell/date_text.h"

#include <cstdio>

namespace tv {

std::string generalDate(const platform::LocalDateTime& t)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return buffer;
}

std::string longTime(const platform::LocalDateTime& t)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

} // namespace tv
