#include "history/pending_plays.h"

namespace tv::history {

bool PendingPlays::put(const PlayRecord& play)
{
    if (const auto found = m_byId.find(play.id); found != m_byId.end()) {
        found->second->play = play;
        found->second->revision = ++m_revisions;
        return true;
    }
    const bool room = m_order.size() < m_capacity;
    if (!room) {
        m_byId.erase(m_order.front().play.id);
        m_order.pop_front();
    }
    m_order.push_back({play, ++m_revisions});
    m_byId[play.id] = std::prev(m_order.end());
    return room;
}

std::vector<PendingPlays::Entry> PendingPlays::batch(std::size_t most) const
{
    std::vector<Entry> entries;
    for (auto it = m_order.begin(); it != m_order.end() && entries.size() < most; ++it)
        entries.push_back(*it);
    return entries;
}

void PendingPlays::written(const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        const auto found = m_byId.find(entry.play.id);
        if (found == m_byId.end() || found->second->revision != entry.revision)
            continue;
        m_order.erase(found->second);
        m_byId.erase(found);
    }
}

} // namespace tv::history
