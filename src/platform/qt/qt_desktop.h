#pragma once

#include "platform/desktop.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <functional>
#include <map>
#include <string>

namespace tv::platform::qt {

// The desktop through Qt: documents and URLs, the tray icon, the window icon
// (the application's, which the tray icon shows too) and the busy pointer.
class QtDesktop final : public Desktop {
public:
    // Tray messages as the window expects them.
    static constexpr int kLeftButtonUp = 514;
    static constexpr int kRightButtonUp = 517;

    explicit QtDesktop(const std::string& initialIconPath);
    ~QtDesktop() override;

    bool openDocument(const std::string& pathOrUrl) override;
    void addTrayIcon() override;
    void removeTrayIcon() override;
    void setTrayTip(const std::string& tip) override;
    void setWindowIcon(const std::string& iconPath) override;
    void setBusyPointer(bool busy) override;

    bool trayAvailable() const;
    QSystemTrayIcon& trayIcon() { return m_tray; }
    // A click on the tray icon, as message 514 or 517.
    std::function<void(int message)> onTrayMessage;

private:
    QSystemTrayIcon m_tray;
    // The pictures shown so far, by path: the program folder's few icons.
    std::map<std::string, QIcon> m_icons;
    bool m_busy = false;
};

} // namespace tv::platform::qt
