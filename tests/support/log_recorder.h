#pragma once

#include "shell/activity_log.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tv::test {

// Every line an activity log writes, in order, kept for a test to look through.
class LogRecorder final {
public:
    explicit LogRecorder(ActivityLog& log) : m_log(log)
    {
        m_log.setEcho([this](const std::string& line) {
            m_lines.push_back(line);
            if (m_onLine)
                m_onLine(line);
        });
    }
    // Detached, so a line the log writes while it is torn down reaches no freed recorder.
    ~LogRecorder() { m_log.setEcho({}); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Also hands each line to `observer` as it is written, after it is kept.
    void onLine(std::function<void(const std::string&)> observer) { m_onLine = std::move(observer); }

    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    // Whether `line` was written, exactly.
    bool has(const std::string& line) const { return indexOf(line) < m_lines.size(); }
    // Whether some line holds `part`.
    bool holds(const std::string& part) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::size_t count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), line));
    }
    // Where `line` was first written; lines().size() when it never was.
    std::size_t indexOf(const std::string& line) const
    {
        return static_cast<std::size_t>(std::find(m_lines.begin(), m_lines.end(), line) - m_lines.begin());
    }
    std::vector<std::string> startingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        std::copy_if(m_lines.begin(), m_lines.end(), std::back_inserter(found),
                     [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return found;
    }

private:
    ActivityLog& m_log;
    std::vector<std::string> m_lines;
    std::function<void(const std::string&)> m_onLine;
};

} // namespace tv::test
