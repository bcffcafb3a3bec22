#pragma once

#include "main_window/main_window.h"

#include <QMainWindow>

#include <functional>
#include <map>

class QGroupBox;
class QTabBar;

namespace tv::app {

// The main window on screen. It mirrors the core window's control models and
// hands the user's edits, clicks and the close box back to it; it decides
// nothing itself.
class MainWindowView final : public QMainWindow {
    Q_OBJECT
public:
    // `trayAvailable` tells whether the close box can hide the window to the
    // tray; `openLink` opens the maker's web site.
    MainWindowView(MainWindow& core, std::function<bool()> trayAvailable,
                   std::function<void(const std::string&)> openLink);

    QTabBar& tabStrip() { return *m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildShoutcastFrame();
    QWidget* buildWebFrame();
    QWidget* buildAmazonFrame();
    QWidget* buildInfoFrame();
    void buildStatusBar();
    void mirrorForm();

    MainWindow& m_core;
    WindowControls& m_ui;
    std::function<bool()> m_trayAvailable;
    std::function<void(const std::string&)> m_openLink;
    QTabBar* m_tabs = nullptr;
    std::map<const Label*, QGroupBox*> m_frames;
    // The form as last mirrored, to act on changes only.
    bool m_shown = false;
};

} // namespace tv::app
