#pragma once

#include "shell/controls.h"

#include <string>
#include <vector>

namespace tv::test {

// The messages of the activity list, without the time in front of each.
inline std::vector<std::string> activityMessages(const ListBox& list)
{
    std::vector<std::string> messages;
    for (const std::string& item : list.items())
        messages.push_back(item.substr(item.find("      ") + 6));
    return messages;
}

} // namespace tv::test
