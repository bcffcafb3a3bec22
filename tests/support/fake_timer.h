#pragma once

#include "fake_event_loop.h"
#include "platform/timer.h"

namespace tv::test {

class FakeTimer final : public platform::Timer {
public:
    explicit FakeTimer(FakeEventLoop& loop) : m_loop(loop) {}
    ~FakeTimer() override { disarm(); }

    void setInterval(int ms) override;
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return m_enabled; }

private:
    void arm();
    void disarm();

    FakeEventLoop& m_loop;
    int m_interval = 0;
    bool m_enabled = false;
    FakeEventLoop::Handle m_pending = 0;
};

} // namespace tv::test
