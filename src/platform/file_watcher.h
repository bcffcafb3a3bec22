#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tv::platform {

// Tells when the files of a folder change (a file created, grown, removed),
// on the user-interface thread. Several changes close together may be told
// once; a folder that does not exist yet is watched from when it appears.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // Watches this folder instead of the one before; empty: none.
    virtual void watchFolder(const std::string& folder) = 0;

    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

protected:
    void changed()
    {
        if (m_changed)
            m_changed();
    }

private:
    std::function<void()> m_changed;
};

} // namespace tv::platform
