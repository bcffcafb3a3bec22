#include "app/main_window_view.h"

#include "app/control_bindings.h"
#include "platform/qt/qt_text.h"
#include "shell/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <array>

namespace tv::app {
namespace {

using platform::qt::fromBytes;

template <typename Widget, typename Model>
Widget* bound(Model& model, QWidget* parent)
{
    auto* widget = new Widget(parent);
    bind(model, *widget);
    return widget;
}

QAction* boundAction(MenuItem& model, QMenu& menu)
{
    QAction* action = menu.addAction(QString());
    bind(model, *action);
    return action;
}

QMenu* boundMenu(MenuItem& model, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    bind(model, *menu);
    return menu;
}

struct Tab {
    const char* caption;
    const char* key;
};
constexpr std::array<Tab, 3> kTabs{{{"Shoutcast  Upload", "Shoutcast"},
                                     {"Web Server (Internet Page)", "Web"},
                                     {"Amazon Images", "Amazon"}}};

} // namespace

MainWindowView::MainWindowView(MainWindow& core, std::function<bool()> trayAvailable,
                               std::function<void(const std::string&)> openLink)
    : m_core(core),
      m_ui(core.window().ui),
      m_trayAvailable(std::move(trayAvailable)),
      m_openLink(std::move(openLink))
{
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    m_tabs = new QTabBar(central);
    for (const Tab& tab : kTabs)
        m_tabs->setTabData(m_tabs->addTab(QString::fromUtf8(tab.caption)), QString::fromUtf8(tab.key));
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_core.TabStrip1_Click(m_tabs->tabData(index).toString().toStdString());
    });
    layout->addWidget(m_tabs);
    layout->addWidget(buildShoutcastFrame());
    layout->addWidget(buildWebFrame());
    layout->addWidget(buildAmazonFrame());
    // The tab strip follows the frame the core shows.
    const auto followTab = [this] {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_ui.selectedTab);
    };
    for (Label* frame : {&m_ui.FrameShout, &m_ui.frameWeb, &m_ui.FrameAmazon})
        bind(*frame, *m_frames.at(frame), followTab);

    auto* history = bound<QGroupBox>(m_ui.Frame1, central);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(bound<QListWidget>(m_ui.lstHistory, history));
    auto* logPath = bound<QLabel>(m_ui.lbllogpath, history);
    logPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long playout path is cut, not allowed to widen the window.
    logPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    historyLayout->addWidget(logPath);
    layout->addWidget(history, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildInfoFrame());
    bottom->addStretch(1);
    bottom->addWidget(bound<QPushButton>(m_ui.cmdShoutHelp, central));
    layout->addLayout(bottom);
    setCentralWidget(central);

    buildStatusBar();

    m_ui.frmMain.setObserver([view = QPointer<MainWindowView>(this)] {
        if (view)
            view->mirrorForm();
    });
    resize(640, 620);
    mirrorForm();
}

void MainWindowView::buildMenus()
{
    QMenuBar* bar = menuBar();
    bind(m_ui.mnuExit, *bar->addAction(QString()));

    QMenu* configure = boundMenu(m_ui.mnuConfigure, bar);
    boundAction(m_ui.mnuCartwellPath, *configure);
    QMenu* timeOut = boundMenu(m_ui.mnuServer, configure);
    boundAction(m_ui.mnuServerTimeOut, *timeOut);
    configure->addMenu(timeOut);
    boundAction(m_ui.mnuCats, *configure);
    QMenu* noActivity = boundMenu(m_ui.mnunoActivity, configure);
    boundAction(m_ui.mnuNoActivityText, *noActivity);
    boundAction(m_ui.mnunoActivityPeriod, *noActivity);
    configure->addMenu(noActivity);
    boundAction(m_ui.mnuSongHistCount, *configure);
    boundAction(m_ui.mnuProperCase, *configure);
    boundAction(m_ui.mnuPrepend, *configure);
    boundAction(m_ui.mnuSongTargets, *configure);
    boundAction(m_ui.mnuPlayoutInput, *configure);
    boundAction(m_ui.mnuPlayHistory, *configure);
    boundAction(m_ui.mnuAutostart, *configure);
    bar->addMenu(configure);

    QMenu* open = boundMenu(m_ui.mnuOpen, bar);
    for (MenuItem& server : m_ui.mnuServerBrowser)
        boundAction(server, *open);
    bar->addMenu(open);

    bind(m_ui.mnuCustomText, *bar->addAction(QString()));

    QMenu* live365 = boundMenu(m_ui.mnu365, bar);
    boundAction(m_ui.mnu365UserName, *live365);
    boundAction(m_ui.mnu365Password, *live365);
    bar->addMenu(live365);

    bind(m_ui.mnuAbout, *bar->addAction(QString()));
}

QWidget* MainWindowView::buildShoutcastFrame()
{
    auto* frame = new QGroupBox;
    m_frames[&m_ui.FrameShout] = frame;
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < kServerCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        grid->addWidget(bound<QLabel>(m_ui.Label1[at], frame), i, 0);
        grid->addWidget(bound<QLineEdit>(m_ui.TxtServer[at], frame), i, 1);
        grid->addWidget(bound<QLabel>(m_ui.Label1[at + 6], frame), i, 2);
        auto* password = bound<QLineEdit>(m_ui.TxtPassword[at], frame);
        password->setMaximumWidth(110);
        grid->addWidget(password, i, 3);
        grid->addWidget(bound<QCheckBox>(m_ui.chkServer[at], frame), i, 4);
        auto* settings = bound<QPushButton>(m_ui.cmdServerSettings[at], frame);
        settings->setMaximumWidth(32);
        grid->addWidget(settings, i, 5);
    }
    grid->setColumnStretch(1, 1);

    auto* refresh = new QHBoxLayout;
    refresh->addWidget(bound<QCheckBox>(m_ui.chkAuto, frame));
    refresh->addSpacing(12);
    refresh->addWidget(bound<QLabel>(m_ui.Label1[4], frame));
    auto* interval = bound<QLineEdit>(m_ui.txtInt, frame);
    interval->setMaximumWidth(48);
    refresh->addWidget(interval);
    refresh->addWidget(bound<QLabel>(m_ui.Label1[5], frame));
    refresh->addStretch(1);
    refresh->addWidget(bound<QPushButton>(m_ui.CmdUpdate, frame));
    grid->addLayout(refresh, kServerCount, 0, 1, 6);
    return frame;
}

// The web tab's captions are the members 10 to 14 of the caption array.
QWidget* MainWindowView::buildWebFrame()
{
    auto* frame = new QGroupBox;
    m_frames[&m_ui.frameWeb] = frame;
    auto* grid = new QGridLayout(frame);
    const std::array<TextBox*, 5> boxes{&m_ui.txtMarkerTag, &m_ui.txtRemotePath, &m_ui.txtWebUsername,
                                        &m_ui.txtWebPassword, &m_ui.txtFTP};
    int row = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i, ++row) {
        grid->addWidget(bound<QLabel>(m_ui.Label1[10 + i], frame), row, 0);
        grid->addWidget(bound<QLineEdit>(*boxes[i], frame), row, 1);
        if (i == 0) {
            // The hint on the marker tag, right under its box.
            auto* hint = bound<QLabel>(m_ui.Label1[15], frame);
            hint->setWordWrap(true);
            grid->addWidget(hint, ++row, 1);
        }
    }
    // The protocol beside the host box it goes with.
    grid->addWidget(bound<QComboBox>(m_ui.cboWebProtocol, frame), row - 1, 2);
    grid->addWidget(bound<QCheckBox>(m_ui.chkFTPKeepAlive, frame), row++, 0, 1, 2);
    grid->addWidget(bound<QCheckBox>(m_ui.chkWebActivate, frame), row++, 0, 1, 2);
    auto* commands = new QHBoxLayout;
    for (Button* button : {&m_ui.CmdTest, &m_ui.cmdViewHtml, &m_ui.cmdViewHistory})
        commands->addWidget(bound<QPushButton>(*button, frame));
    commands->addStretch(1);
    grid->addLayout(commands, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

// The Amazon tab's captions are the members 16 to 19 of the caption array.
QWidget* MainWindowView::buildAmazonFrame()
{
    auto* frame = new QGroupBox;
    m_frames[&m_ui.FrameAmazon] = frame;
    auto* grid = new QGridLayout(frame);
    grid->addWidget(bound<QCheckBox>(m_ui.chkAmazonEnable, frame), 0, 0, 1, 2);
    grid->addWidget(bound<QCheckBox>(m_ui.chkAmazonLarge, frame), 1, 0, 1, 2);
    const std::array<TextBox*, 4> boxes{&m_ui.txtAmazonFTP, &m_ui.txtAmazonFTPUsername, &m_ui.txtAmazonFTPPass,
                                        &m_ui.txtAmazonFTPRemotePath};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int row = 2 + static_cast<int>(i);
        grid->addWidget(bound<QLabel>(m_ui.Label1[16 + i], frame), row, 0);
        grid->addWidget(bound<QLineEdit>(*boxes[i], frame), row, 1);
    }
    auto* commands = new QHBoxLayout;
    for (Button* button : {&m_ui.cmdTestAmazonFTPUp, &m_ui.cmdViewLocalAmazon})
        commands->addWidget(bound<QPushButton>(*button, frame));
    commands->addStretch(1);
    grid->addLayout(commands, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

QWidget* MainWindowView::buildInfoFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Info"));
    auto* row = new QHBoxLayout(frame);
    const QString address = QStringLiteral("http://") + QString::fromUtf8(defaults::kMakerAddress);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Quillfen Cartwell</a>").arg(address), frame);
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) { m_openLink(url.toStdString()); });
    row->addWidget(link);
    return frame;
}

void MainWindowView::buildStatusBar()
{
    for (Label& panel : m_ui.Status) {
        auto* widget = bound<QLabel>(panel, statusBar());
        widget->setFrameShape(QFrame::Panel);
        widget->setFrameShadow(QFrame::Sunken);
        // Each panel takes a quarter of the width.
        statusBar()->addWidget(widget, 1);
    }
}

void MainWindowView::mirrorForm()
{
    const Form& form = m_ui.frmMain;
    setWindowTitle(fromBytes(form.caption()));
    const bool shown = form.visible() && !form.minimized();
    if (!form.visible()) {
        hide();
    } else if (form.minimized()) {
        if (!isMinimized())
            showMinimized();
    } else if (!m_shown || isMinimized() || !isVisible()) {
        showNormal();
        raise();
        activateWindow();
    }
    m_shown = shown;
}

// The close box asks the core, which hides the window to the tray (or
// minimises it) and cancels the close; any other close (the session ending,
// the program quitting) lets the window go and unloads it.
void MainWindowView::closeEvent(QCloseEvent* event)
{
    if (!m_core.unloaded() && event->spontaneous() && m_core.closeRequest(true, m_trayAvailable())) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_core.unloaded())
        m_core.Unload();
}

// The window manager minimised or restored the window: the form follows.
void MainWindowView::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isVisible() && isMinimized() != m_ui.frmMain.minimized())
        m_ui.frmMain.setMinimized(isMinimized());
}

} // namespace tv::app
