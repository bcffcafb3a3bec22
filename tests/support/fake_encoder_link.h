#pragma once

#include "fake_event_loop.h"
#include "platform/encoder_link.h"

#include <memory>
#include <string>
#include <vector>

namespace tv::test {

// An encoder link in virtual time whose far end the test scripts: it records
// what was sent and lets the test answer, close, refuse or stop reading.
class FakeEncoderLink final : public platform::EncoderLink {
public:
    explicit FakeEncoderLink(FakeEventLoop& loop) : m_loop(loop) {}

    void open(const platform::EncoderAddress& address) override;
    void send(const std::string& bytes) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    // The encoder answers; the program sees it from the next wait.
    void reply(const std::string& bytes);
    // The link is lost (the peer closed, the device vanished).
    void lose(const std::string& why);
    // A fault that leaves the link open.
    void fault(const std::string& why);
    // The encoder reads again: what it held back is taken, and `sent` follows.
    void resume();

    // Non-empty: every open fails with this reason.
    std::string refusal;
    // The encoder closes the link after each command it takes.
    bool closesAfterEachCommand = false;
    // The encoder reads nothing: sends stay held, and `sent` never comes.
    bool stalled = false;

    std::vector<platform::EncoderAddress> opens; // every open asked, in order
    std::vector<std::string> commands;           // every send the encoder took, in order
    std::vector<std::string> held;               // sends held while stalled

private:
    // Runs `work` from a later wait, unless the link was closed or opened anew meanwhile.
    void later(std::function<void()> work);
    void take(const std::string& bytes);

    FakeEventLoop& m_loop;
    std::shared_ptr<unsigned> m_generation = std::make_shared<unsigned>(0);
    bool m_open = false;
};

} // namespace tv::test
