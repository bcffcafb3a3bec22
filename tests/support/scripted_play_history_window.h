#pragma once

#include "history/play_history_browser.h"

#include <functional>

namespace tv::test {

// The "Play History..." window in memory: while it is shown, `operate` does what the operator does with it.
class ScriptedPlayHistoryWindow final : public history::PlayHistoryWindow {
public:
    void show(history::PlayHistoryBrowser& browser) override
    {
        ++shown;
        if (operate)
            operate(browser);
    }

    std::function<void(history::PlayHistoryBrowser&)> operate;
    int shown = 0;
};

} // namespace tv::test
