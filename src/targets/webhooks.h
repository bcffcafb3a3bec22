#pragma once

#include "net/web_fetch.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "targets/now_playing.h"

#include <string>

namespace tv {

// One custom HTTP target (webhook), as the song targets dialog shows it.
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

// The custom HTTP targets: each new song goes to every ticked one. A failure
// is logged and changes nothing else.
class Webhooks final {
public:
    // As many as the song targets dialog shows.
    static constexpr int kCount = 8;

    Webhooks(Settings& settings, ActivityLog& log, WebFetch& web);

    WebhookSettings load(int slot) const;
    void save(int slot, const WebhookSettings& webhook);

    // The song to every ticked target.
    void publish(const SongValues& song);
    // The song to target `slot` as `webhook` describes it, ticked or not; the
    // outcome goes to the activity log and to `told`.
    void send(int slot, const WebhookSettings& webhook, const SongValues& song, Told told = {});

    // The request for the song, or the reason none can be made.
    struct Built {
        platform::WebRequest request;
        std::string error;
    };
    static Built buildRequest(const WebhookSettings& webhook, const SongValues& song);

private:
    Settings& m_settings;
    ActivityLog& m_log;
    WebFetch& m_web;
};

} // namespace tv
