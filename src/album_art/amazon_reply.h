#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Reads a reply of the album-art service; every marker is searched ignoring case from the reply's start. Fields whose
// markers are missing (or whose closing marker stands before the opening one) keep their values. Returns the small
// picture URL, or empty; a reply saying "There are no exact matches for the search" gives empty and sets nothing.
std::string ParseAmazonReply(std::string_view reply, std::string& ClickLinkInfo, std::string& BiggerImageURL,
                             std::string& BiggestImageURL);

// The value of the reply's first "Location" header, found by its name (any case) among the header lines before the
// first empty line (lines end in LF, a CR before it dropped), blanks and tabs around the value removed; nullopt when
// there is none.
std::optional<std::string> locationHeader(std::string_view reply);

struct RedirectTarget {
    std::string host;
    int port = 80;
    std::string path; // without its leading "/", as the request record holds it
    friend bool operator==(const RedirectTarget&, const RedirectTarget&) = default;
};

// Where a redirect may be followed: only "http://" (any case), a host of letters, digits, "-", "." and "_" that is not
// empty, an optional ":port" (1 to 65535), then "/" and a path (may be empty; "http://host" alone counts as path
// empty); no control character and no blank anywhere; nullopt otherwise (https, no host, bad port, CR LF, a blank...).
std::optional<RedirectTarget> followableRedirect(std::string_view location);

} // namespace tv
