#pragma once

namespace tv::platform {

// The one user-interface thread's event pump. Every wait of the program is a
// call to wait(): pending events (timers, sockets, user input) run inside it,
// which is how replies arrive while a routine is blocked waiting for them.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Runs pending events, blocking for new ones for at most `ms` milliseconds.
    // wait(0) only runs what is already pending.
    virtual void wait(int ms) = 0;
};

} // namespace tv::platform
