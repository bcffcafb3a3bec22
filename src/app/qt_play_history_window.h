#pragma once

#include "history/play_history_browser.h"

#include <QPointer>
#include <QWidget>

namespace tv::app {

// The "Play History..." window: the days to show, a filter box, the plays as a table, newest first, and
// "Export..." to a report file. Everything it shows and writes comes from the browser.
class QtPlayHistoryWindow final : public history::PlayHistoryWindow {
public:
    void show(history::PlayHistoryBrowser& browser) override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QPointer<QWidget> m_owner;
};

} // namespace tv::app
