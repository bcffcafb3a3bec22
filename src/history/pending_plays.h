#pragma once

#include "history/play_record.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace tv::history {

// The plays waiting to be written, oldest first, each in its newest state. Bounded: when full, the oldest
// waiting play makes room for the new one.
class PendingPlays final {
public:
    struct Entry {
        PlayRecord play;
        std::uint64_t revision = 0;
    };

    explicit PendingPlays(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

    // Keeps `play` (replacing the waiting state of the same id); false when the oldest play had to go for it.
    bool put(const PlayRecord& play);
    // Up to `most` of the oldest waiting plays, as they are now.
    std::vector<Entry> batch(std::size_t most) const;
    // These states were kept: each play leaves unless it changed since.
    void written(const std::vector<Entry>& entries);

    std::size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }

private:
    std::size_t m_capacity;
    std::uint64_t m_revisions = 0;
    std::list<Entry> m_order;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_byId;
};

} // namespace tv::history
