#pragma once

#include "platform/key_value_store.h"

#include <map>
#include <string>
#include <vector>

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
    void write(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        writes.push_back(key);
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> writes; // keys in the order they were written
};

} // namespace tv::test
