#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv::platform {

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    std::string prompt;
    std::string title = {}; // empty: the application title
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// How one streaming-server row speaks to its server, as the row's settings
// dialog shows and edits it.
struct ServerRowSettings {
    std::string kind;    // "shoutcast1", "shoutcast2" or "icecast2"
    std::string mount;   // Icecast 2: the mount, such as "/stream"
    std::string user;    // Icecast 2: the user of the row's password
    std::string sid;     // Shoutcast 2: the stream id
    std::string charset; // "log", "windows-1252" or "utf-8"
    friend bool operator==(const ServerRowSettings&, const ServerRowSettings&) = default;
};

// One custom HTTP target (webhook).
struct WebhookSettings {
    bool on = false;
    std::string url;               // a template: {artist}, {title}, {text}
    std::string method = "GET";    // "GET" or "POST"
    std::string body;              // a template, for POST
    std::string bodyType = "json"; // "json" or "form"
    std::string user;              // Basic authentication when set
    std::string password;          // a secret: shown masked
    friend bool operator==(const WebhookSettings&, const WebhookSettings&) = default;
};

// Where each new song goes besides the streaming servers, and where album art
// comes from, as the song targets dialog shows and edits them.
struct SongTargetSettings {
    static constexpr int kWebhooks = 8;
    std::string albumArtProvider = "xml3"; // "xml3", "itunes" or "musicbrainz"
    std::string musicBrainzContact;
    std::string tuneInStationId;
    std::string tuneInPartnerId;
    std::string tuneInPartnerKey; // a secret: shown masked
    std::string nowPlayingFolder;
    std::array<WebhookSettings, kWebhooks> webhooks;
    friend bool operator==(const SongTargetSettings&, const SongTargetSettings&) = default;
};

// The targets a "Test" button sends to: the directory, the files, a webhook.
enum class SongTargetKind { Directory, NowPlayingFiles, Webhook };
struct SongTargetId {
    SongTargetKind kind = SongTargetKind::Directory;
    int webhook = 0; // 0 to 7
};
// Sends the current song to one target as the dialog's values describe it;
// the outcome as a sentence for the dialog.
using SongTargetTest = std::function<std::string(const SongTargetSettings& settings, SongTargetId target)>;

struct PopupItem {
    std::string caption;
    bool isDefault = false; // shown bold
};

// Modal dialogs. Texts are bytes as the core holds them (UTF-8 when valid,
// else Windows-1252); markup in a prompt is shown, never rendered.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& message) = 0;
    // Cancel gives the empty text.
    virtual std::string input(const std::string& prompt, const std::string& title,
                              const std::string& defaultAnswer) = 0;
    // The same for a password: what is typed, and the current value it starts
    // with, are shown masked.
    virtual std::string inputPassword(const std::string& prompt, const std::string& title,
                                      const std::string& current) = 0;
    virtual std::optional<std::string> browseForFolder(const std::string& title,
                                                       const std::string& text) = 0;
    // Shows a pop-up menu at the mouse position; the chosen index or -1.
    virtual int popupMenu(const std::vector<PopupItem>& items) = 0;
    virtual void about() = 0;
    // The settings dialog of server row `row` (0 to 3); true when accepted,
    // with `settings` then holding what was chosen.
    virtual bool editServerRow(int row, ServerRowSettings& settings) = 0;
    // The song targets dialog; true when accepted, with `settings` then
    // holding what was chosen. Its "Test" buttons call `test`.
    virtual bool editSongTargets(SongTargetSettings& settings, const SongTargetTest& test) = 0;
};

} // namespace tv::platform
