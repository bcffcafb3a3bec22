#pragma once

#include "platform/file_watcher.h"

#include <string>

namespace tv::test {

// A folder watch the test fires by hand.
class FakeFileWatcher final : public platform::FileWatcher {
public:
    void watchFolder(const std::string& folder) override { watched = folder; }
    // A change in the watched folder, told at once.
    void fire() { changed(); }

    std::string watched;
};

} // namespace tv::test
