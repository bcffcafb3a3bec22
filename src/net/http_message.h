#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// Who sends a request on the shared socket, as its headers and its log lines
// tell it.
struct HttpCaller {
    std::string name = "Shoutcast Server";      // "Receiving data from <name>"
    std::string errorName = "Shoutcast Server"; // "Error with <errorName>"
    bool namesHost = false;                     // Host and Connection lines
    bool endsAtLastChunkLine = false;           // an arrival holding a line "0" ends the reply
};

// One HTTP request: the one at a time that HttpClient carries, or
// one row's request to its streaming server.
struct HttpRequest {
    std::string LastError;
    std::int32_t RemotePort = 0;
    std::string RemoteHost; // no scheme, no port
    std::string Reply;      // everything received since the request started
    std::string Path;       // request target without its leading "/"
    HttpCaller Caller;
    // An "Authorization" header's value, sent when not empty.
    std::string Authorization;
    // The wait for the reply ran out before the reply ended.
    bool TimedOut = false;
};

// The request bytes for the record: request line, Accept and User-Agent, the
// Host (the host, and its port unless 80) and Connection lines for a caller
// that names the host (the station service, the album-art service), and the
// empty line. CR, LF and blanks in
// the path are sent percent-encoded so no text can end the request line early
// or add a header.
std::string requestText(const HttpRequest& request);

// HTTP Basic authentication (RFC 7617) for an "Authorization" header.
std::string basicAuthorization(std::string_view user, std::string_view password);

// True once the bytes hold a whole response by its Content-Length or by the
// final chunk of chunked coding; a response with neither ends at close.
bool isCompleteResponse(std::string_view bytes);

// The status code of a raw HTTP reply ("HTTP/1.x NNN ..."); 0 when it has no
// such status line.
int httpStatus(std::string_view reply);

// The body of a raw HTTP reply: what follows the first empty line (CR LF CR
// LF, or LF LF); empty while the head is unfinished; the whole text when there
// is no head (it does not start with "HTTP/"). Chunked transfer coding is
// undone when the head says so, up to the last chunk or as far as the chunks
// are whole.
std::string httpBody(std::string_view reply);

// The album-art service's end marker: an arrival holding a CR LF separated
// line that is exactly "0".
bool holdsLastChunkLine(std::string_view arrived);

} // namespace tv
