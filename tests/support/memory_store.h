#pragma once

#include "platform/key_value_store.h"

#include <map>
#include <string>

namespace tv::test {

class MemoryStore final : public platform::KeyValueStore {
public:
    std::optional<std::string> read(const std::string& key) override
    {
        const auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void write(const std::string& key, const std::string& value) override { values[key] = value; }

    std::map<std::string, std::string> values;
};

} // namespace tv::test
