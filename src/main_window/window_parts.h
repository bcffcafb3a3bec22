#pragma once

#include "album_art/amazon_lookup.h"
#include "album_art/amazon_tab.h"
#include "album_art/amazon_tables.h"
#include "album_art/picture_pages.h"
#include "ftp/ftp_session.h"
#include "ftp/ftp_upload.h"
#include "history/play_history.h"
#include "history/play_history_browser.h"
#include "input/input_choice.h"
#include "input/input_menu.h"
#include "live365/live365.h"
#include "main_window/window_dialogs.h"
#include "net/http_client.h"
#include "net/web_fetch.h"
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "shell/internet_connection.h"
#include "shell/window_context.h"
#include "shell/window_signals.h"
#include "streams/streaming_servers.h"
#include "targets/song_targets.h"
#include "update/manual_updates.h"
#include "update/play_history_feed.h"
#include "update/publishing_stage.h"
#include "update/update_run.h"
#include "update/update_scheduler.h"
#include "web/local_pages.h"
#include "web/web_uploads.h"

#include <filesystem>

namespace tv {

// Every part of the main window, each built with the members of the shared
// state it uses, and wired to the others as the window runs them. The window
// and every test harness build the parts here, so a harness states only what
// it replaces (the platform, the product's dialogs, the program folder).
struct WindowParts {
    WindowParts(platform::Services& services, WindowDialogs dialogs, std::filesystem::path programFolder);
    WindowParts(const WindowParts&) = delete;
    WindowParts& operator=(const WindowParts&) = delete;

    WindowContext window;
    clsInternetConnection connection;
    history::PlayHistory history;
    history::PlayHistoryBrowser historyBrowser;
    SongRules rules;
    PlayedLogReader reader;
    HttpClient http;
    WebFetch web;
    ChosenInput input;
    InputMenu inputMenu;
    WindowSignals signals;
    StreamingServers servers;
    UpdateRunner runner;
    UpdateScheduler scheduler;
    ManualUpdates manual;
    FtpSession ftp;
    FtpUpload upload;
    SftpSession sftp;
    WebUploads webServer;
    LocalPages pages;
    Live365 live365;
    AmazonLookup lookup;
    PicturePages picturePages;
    AmazonTables tables;
    AmazonTab amazonTab;
    SongTargets targets;
    DabLabel dabLabel;
    RdsEncoders rds;
    PlayHistoryFeed historyFeed;
    PublishingStage stage;
};

} // namespace tv
