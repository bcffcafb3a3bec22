// Trackvane: publishes what the station plays now. Opens its window and
// lives in the tray, or runs one of the command-line modes without a window.
#include "app/cli_modes.h"
#include "app/command_line.h"
#include "app/console_dialogs.h"
#include "app/installation.h"
#include "app/quit_signals.h"
#include "app/quiet_desktop.h"
#include "app/window_program.h"
#include "platform/qt/qt_platform.h"
#include "main_window/main_window.h"

#include <QApplication>

#include <filesystem>
#include <iostream>

namespace {

using namespace tv;

int runWindow(int argc, char** argv, const app::CommandLine& line)
{
    QApplication application(argc, argv);
    // The window hides to the tray; only the quit command ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    app::WindowProgram program(app::installationFor(line));
    if (!program.start())
        return 1;
    program.core().onUnloaded = [] { QCoreApplication::quit(); };
    const app::QuitSignals signals([&program] { program.quitNow(); });
    return QApplication::exec();
}

// No display is needed: the core's event loop runs on a plain QCoreApplication.
int runConsole(int argc, char** argv, const app::CommandLine& line)
{
    QCoreApplication application(argc, argv);
    const app::Installation installation = app::installationFor(line);
    std::ostream& log = line.mode == app::CommandLine::Mode::Once ? std::cout : std::cerr;

    app::ConsoleDialogs dialogs(std::cerr);
    app::QuietDesktop desktop;
    platform::qt::QtPlatform platform(installation.stores, installation.environment, dialogs, desktop);
    if (line.mode == app::CommandLine::Mode::Report) {
        platform.secrets().setFallbackNotice([](const std::string& notice) { std::cerr << notice << "\n"; });
        const Settings settings(platform.settings(), platform.secrets());
        return app::runReport(line.report, settings, installation.programFolder, std::cout, std::cerr);
    }
    app::ConsoleServerRowDialog rowDialog;
    app::ConsoleSongTargetsDialog songTargetsDialog;
    app::ConsoleInputSettingsDialog inputDialog;
    app::ConsoleAboutDialog aboutDialog;
    MainWindow window(platform.services(), {rowDialog, songTargetsDialog, aboutDialog, inputDialog}, installation.programFolder);
    const auto logNotice = [&window](const std::string& notice) { window.window().LogActivity(notice); };
    platform.secrets().setFallbackNotice(logNotice);
    platform.settings().setFailureNotice(logNotice);

    // Every wait ends, and what the run did so far is kept.
    const app::QuitSignals signals([&window] { window.window().waits.Quitting = true; });
    if (line.mode == app::CommandLine::Mode::DryRun)
        return app::runDryRun(window, std::cout, log);
    return app::runOnce(window, log);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "trackvane";
    const app::CommandLine line = app::parseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!line.error.empty()) {
        std::cerr << program << ": " << line.error << "\n\n" << app::usage(program);
        return 2;
    }
    if (line.help) {
        std::cout << app::usage(program);
        return 0;
    }
    if (line.version) {
        std::cout << app::versionText(program);
        return 0;
    }
    if (line.mode == app::CommandLine::Mode::Window)
        return runWindow(argc, argv, line);
    return runConsole(argc, argv, line);
}
