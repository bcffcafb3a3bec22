#include "fake_event_loop.h"

#include <algorithm>

namespace tv::test {

FakeEventLoop::Handle FakeEventLoop::post(std::function<void()> work, std::int64_t delayMs)
{
    const Handle handle = m_next++;
    const std::int64_t due = m_clock.monotonicMs() + std::max<std::int64_t>(delayMs, 0);
    m_queue.emplace(Key{due, handle}, std::move(work));
    m_dueOf.emplace(handle, due);
    return handle;
}

void FakeEventLoop::cancel(Handle handle)
{
    const auto it = m_dueOf.find(handle);
    if (it == m_dueOf.end())
        return;
    m_queue.erase(Key{it->second, handle});
    m_dueOf.erase(it);
}

bool FakeEventLoop::runNextDueBy(std::int64_t deadline)
{
    if (m_queue.empty() || m_queue.begin()->first.due > deadline)
        return false;
    const auto it = m_queue.begin();
    const Key key = it->first;
    std::function<void()> work = std::move(it->second);
    m_queue.erase(it);
    m_dueOf.erase(key.order);
    if (key.due > m_clock.monotonicMs())
        m_clock.advance(key.due - m_clock.monotonicMs());
    work();
    return true;
}

void FakeEventLoop::wait(int ms)
{
    ++m_waitCalls;
    const std::int64_t deadline = m_clock.monotonicMs() + std::max(ms, 0);
    if (!runNextDueBy(deadline) && deadline > m_clock.monotonicMs())
        m_clock.advance(deadline - m_clock.monotonicMs());
}

void FakeEventLoop::runFor(std::int64_t ms)
{
    const std::int64_t deadline = m_clock.monotonicMs() + ms;
    while (runNextDueBy(deadline)) {
    }
    if (deadline > m_clock.monotonicMs())
        m_clock.advance(deadline - m_clock.monotonicMs());
}

bool FakeEventLoop::runUntil(const std::function<bool()>& done, std::int64_t limitMs)
{
    const std::int64_t deadline = m_clock.monotonicMs() + limitMs;
    while (!done()) {
        if (m_clock.monotonicMs() >= deadline)
            return false;
        if (!runNextDueBy(deadline))
            m_clock.advance(deadline - m_clock.monotonicMs());
    }
    return true;
}

} // namespace tv::test
