#pragma once

#include "child_process.h"
#include "temp_folder.h"
#include "test_authority.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv::test {

// One request as the stand-in took it.
struct RecordedRequest {
    std::string scheme; // "http" or "https"
    std::string method;
    std::string target; // the path with its query, as sent
    std::map<std::string, std::string> headers; // names as sent
    std::string body;

    // The value of header `name` in any case; empty when it was not sent.
    std::string header(const std::string& name) const;
};

// GoogleTest shows a request as its scheme and request line.
void PrintTo(const RecordedRequest& request, std::ostream* out);

// The loopback stand-in for the web services of today (web_stand_in.py: its
// modes and its catalogue of songs are described at the top of the script),
// run with python3 from PATH for the life of this object. It records every
// request it takes.
class WebStandIn final {
public:
    struct Options {
        std::string mode = "answer";
        // The certificate to serve https with (plain http beside it on the same port); plain http alone without.
        std::optional<ServerCertificate> tls;
        int retryAfter = 120; // the 503 mode's Retry-After
    };

    // Throws std::runtime_error with the script's words when it cannot serve.
    explicit WebStandIn(const Options& options);
    // Plain http in the "answer" mode.
    WebStandIn();

    int port() const { return m_port; }
    // "https://127.0.0.1:<port>" + target, and the same with http.
    std::string httpsUrl(const std::string& target) const;
    std::string httpUrl(const std::string& target) const;
    // Every request taken so far, oldest first.
    std::vector<RecordedRequest> requests() const;

private:
    TempFolder m_folder;
    std::optional<ChildProcess> m_process;
    int m_port = 0;
};

} // namespace tv::test
