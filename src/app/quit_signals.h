#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tv::app {

// SIGTERM and SIGINT as events of the program's own thread: the handler only writes a byte into a pipe that
// the event loop reads, so the program ends the way its quit command ends it (the plays that wait written,
// the connections closed), wherever it was when the signal came. One at a time in a process.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tv::app
