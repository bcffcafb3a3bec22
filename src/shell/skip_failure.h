#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace tv {

// Runs one step of a routine whose failures must not end it: a step that
// fails is skipped and the routine goes on with the next. `report` (when
// given) hears what went wrong.
template <typename Step>
void skipOnFailure(Step&& step, const std::function<void(const std::exception&)>& report = {}) noexcept
{
    try {
        std::forward<Step>(step)();
    } catch (const std::exception& failure) {
        if (report) {
            try {
                report(failure);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

} // namespace tv
