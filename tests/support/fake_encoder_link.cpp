#include "fake_encoder_link.h"

#include <utility>

namespace tv::test {

void FakeEncoderLink::open(const platform::EncoderAddress& address)
{
    close();
    opens.push_back(address);
    later([this] {
        if (!refusal.empty()) {
            if (events().closed)
                events().closed(refusal);
            return;
        }
        m_open = true;
        if (events().opened)
            events().opened();
    });
}

void FakeEncoderLink::send(const std::string& bytes)
{
    if (!m_open)
        return;
    if (stalled) {
        held.push_back(bytes);
        return;
    }
    take(bytes);
}

void FakeEncoderLink::take(const std::string& bytes)
{
    commands.push_back(bytes);
    later([this] {
        if (events().sent)
            events().sent();
    });
    if (closesAfterEachCommand)
        lose("the encoder closed the connection");
}

void FakeEncoderLink::close()
{
    m_open = false;
    held.clear();
    ++*m_generation;
}

void FakeEncoderLink::reply(const std::string& bytes)
{
    later([this, bytes] {
        if (events().received)
            events().received(bytes);
    });
}

void FakeEncoderLink::lose(const std::string& why)
{
    m_open = false;
    held.clear();
    later([this, why] {
        if (events().closed)
            events().closed(why);
    });
}

void FakeEncoderLink::fault(const std::string& why)
{
    later([this, why] {
        if (events().error)
            events().error(why);
    });
}

void FakeEncoderLink::resume()
{
    stalled = false;
    for (const std::string& bytes : std::exchange(held, {}))
        take(bytes);
}

void FakeEncoderLink::later(std::function<void()> work)
{
    m_loop.post([generation = std::weak_ptr<unsigned>(m_generation), due = *m_generation, work = std::move(work)] {
        const auto current = generation.lock();
        if (current && *current == due)
            work();
    });
}

} // namespace tv::test
