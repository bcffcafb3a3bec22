#pragma once

#include "fake_clock.h"
#include "fake_encoder_link.h"
#include "fake_event_loop.h"
#include "fake_file_watcher.h"
#include "fake_http_listener.h"
#include "fake_network.h"
#include "fake_network_probe.h"
#include "fake_timer.h"
#include "fake_web.h"
#include "main_window/window_dialogs.h"
#include "memory_store.h"
#include "platform/services.h"
#include "recording_desktop.h"
#include "scripted_dialogs.h"
#include "scripted_window_dialogs.h"

#include <memory>
#include <vector>

namespace tv::test {

// The whole platform in memory and virtual time, for core tests, with the
// product's own dialogs scripted beside the platform's.
class FakePlatform final : public platform::DeviceFactory {
public:
    explicit FakePlatform(platform::LocalDateTime start = {2026, 12, 12, 21, 0, 0})
        : clock(start), loop(clock)
    {
    }

    std::unique_ptr<platform::Timer> createTimer() override { return std::make_unique<FakeTimer>(loop); }
    std::unique_ptr<platform::TcpSocket> createSocket() override
    {
        return std::make_unique<FakeSocket>(loop, network);
    }
    std::unique_ptr<platform::FileWatcher> createFileWatcher() override
    {
        auto watcher = std::make_unique<FakeFileWatcher>();
        watchers.push_back(watcher.get());
        return watcher;
    }
    std::unique_ptr<platform::WebClient> createWebClient() override
    {
        return std::make_unique<FakeWebClient>(loop, clock, web);
    }
    std::unique_ptr<platform::HttpListener> createHttpListener() override
    {
        auto listener = std::make_unique<FakeHttpListener>();
        listeners.push_back(listener.get());
        return listener;
    }
    std::unique_ptr<platform::EncoderLink> createEncoderLink() override
    {
        auto link = std::make_unique<FakeEncoderLink>(loop);
        encoderLinks.push_back(link.get());
        return link;
    }

    FakeClock clock;
    FakeEventLoop loop;
    MemoryStore settings;
    MemoryStore secrets;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakeNetworkProbe probe;
    FakeNetwork network;
    FakeWeb web;
    std::vector<FakeFileWatcher*> watchers; // every watcher made, in order
    std::vector<FakeHttpListener*> listeners; // every web server made, in order
    std::vector<FakeEncoderLink*> encoderLinks; // every encoder link made, in order
    platform::Services services{loop, clock, settings, secrets, dialogs, desktop, probe, *this};
    ScriptedServerRowDialog rowDialog;
    ScriptedSongTargetsDialog songTargetsDialog;
    ScriptedAboutDialog aboutDialog;
    ScriptedInputSettingsDialog inputDialog;
    WindowDialogs windowDialogs{rowDialog, songTargetsDialog, aboutDialog, inputDialog};
};

} // namespace tv::test
