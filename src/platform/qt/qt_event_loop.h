#pragma once

#include "platform/event_loop.h"

namespace tv::platform::qt {

// Runs the Qt events of the calling thread.
class QtEventLoop final : public EventLoop {
public:
    void wait(int ms) override;
};

} // namespace tv::platform::qt
