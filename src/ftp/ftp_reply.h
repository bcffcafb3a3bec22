#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// One reply of an FTP server: its code and its text.
struct FtpReply {
    int code = 0;     // the three digits the reply begins with; 0 when it does not begin with three digits
    std::string text; // every line of the reply with its line end removed, the lines joined without separator
    friend bool operator==(const FtpReply&, const FtpReply&) = default;
};

// Frames a control connection's bytes into replies (RFC 959 4.2). The server
// may split a reply over several reads or put several in one; only whole
// replies come out, each once.
class FtpReplyReader final {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    void feed(std::string_view bytes);
    // The next complete reply, oldest first; nullopt while none is complete.
    std::optional<FtpReply> next();
    // The same, but lines without a code that wait together come as one reply
    // of code 0, joined by CR LF: a server's flood of them is one log entry.
    std::optional<FtpReply> nextJoiningStrayLines();
    // Drops everything buffered (a new connection starts clean).
    void clear();

private:
    void endLine();

    std::string m_line;             // the current line so far, at most kMaxLineBytes
    bool m_lineCut = false;         // bytes of the current line were dropped
    std::optional<FtpReply> m_open; // a multi-line reply waiting for its end line
    std::deque<FtpReply> m_ready;
};

// A refusal: a reply of class 4 or 5 (transient or permanent negative completion).
bool isRefusal(int code);

struct PasvAddress {
    std::string host; // dotted, as the four numbers give it, e.g. "127.0.0.1"
    int port = 0;
    friend bool operator==(const PasvAddress&, const PasvAddress&) = default;
};

// The address list of a 227 reply: the text strictly between its first "(" and
// the first ")" after it; nullopt when either is missing.
std::optional<std::string_view> pasvAddressList(std::string_view reply);
// "h1,h2,h3,h4,p1,p2": at least six comma-separated numbers, each 0..255
// (blanks around a number allowed, nothing else: no sign, no letters, no empty
// part); port = p1*256+p2 and must not be 0; parts after the sixth are
// ignored. nullopt otherwise.
std::optional<PasvAddress> parsePasvAddress(std::string_view list);

} // namespace tv
