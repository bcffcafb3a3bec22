#pragma once

#include <optional>
#include <string>

namespace tv::platform {

// Text values by key: the per-user settings store, and the secret store that
// keeps passwords out of it. Every write reaches its storage before it returns.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // nullopt when the key is missing; an empty text when it is present and empty.
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
};

} // namespace tv::platform
