#pragma once

#include "input/song_source.h"
#include "net/http_server.h"

namespace tv {

// Songs pushed to the program's web server by a playout: its own "/api/input" (a JSON body, form fields or a GET
// query), Icecast's metadata request and the old Shoutcast form, each answered as the playout expects. Each song
// goes to the sink at once; a caller shows the token "InputToken" (none while the token is empty, the server then
// serving loopback only).
class HttpPushSource final : public SongSource {
public:
    explicit HttpPushSource(HttpServer& server);

    void start(SongSink& sink) override;
    bool readsOnItsOwn() const override { return false; }

private:
    bool allowed(const platform::HttpRequest& request, bool showsToken) const;
    platform::HttpAnswer input(const platform::HttpRequest& request) const;
    platform::HttpAnswer icecastMetadata(const platform::HttpRequest& request) const;
    platform::HttpAnswer shoutcastAdmin(const platform::HttpRequest& request) const;
    platform::HttpAnswer streamTitle(const platform::HttpRequest& request, bool authorized) const;

    HttpServer& m_server;
    SongSink* m_sink = nullptr;
};

} // namespace tv
