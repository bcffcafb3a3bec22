#pragma once

#include <functional>

namespace tv {

// Runs jobs away from the window's thread, one after the other in the order given.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    // A job touches only what it holds itself: the poster may have moved on.
    virtual void post(std::function<void()> job) = 0;
    // Returns once every job posted so far has run.
    virtual void drain() = 0;
};

} // namespace tv
