#pragma once

#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tv {

// Something a part tells as it happens, for any number of parts that follow it. No follower is ever taken off:
// what the program wires stays wired whatever else, a test among them, follows too. A follower that fails is
// skipped and the rest are still told; `report`, when given, hears why.
template <typename... Args>
class Event final {
public:
    using Follower = std::function<void(const Args&...)>;
    using Report = std::function<void(const std::exception&)>;

    Event() = default;
    explicit Event(Report report) : m_report(std::move(report)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void follow(Follower follower) { m_followers.push_back(std::move(follower)); }

    void tell(const Args&... args) const
    {
        for (const Follower& follower : m_followers) {
            try {
                follower(args...);
            } catch (const std::exception& failure) {
                if (m_report)
                    m_report(failure);
            } catch (...) {
            }
        }
    }

private:
    std::vector<Follower> m_followers;
    Report m_report;
};

} // namespace tv
