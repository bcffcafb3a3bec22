#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// ASCII letters and digits stay; every other byte becomes "%" and two
// upper-case hexadecimal digits, so no byte can end a request line.
std::string percentEncode(std::string_view bytes);

// The unreserved characters of RFC 3986 2.3 (letters, digits, "-", ".", "_",
// "~") stay; every other byte becomes "%" and two hexadecimal digits: a value
// that keeps its plain form where it can, and can add no parameter.
std::string encodeQueryValue(std::string_view bytes);

// The names and values of a form body or query (application/x-www-form-urlencoded): split at "&" and the first
// "=", "+" a blank, "%" and two hexadecimal digits a byte; a "%" without them stays. Bytes are kept as sent.
std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view form);

// Percent-encoding of a query value, blanks around it removed first. Bytes are
// sent as the program holds them: the text is not re-encoded.
std::string UrlEncode(std::string_view text);

// An http:// or https:// URL (the scheme in any case) with something after
// the scheme and no byte that could end a request line or an HTML attribute,
// or that is a template brace left unexpanded: control bytes, blank, DEL,
// '"', "'", "`", "<", ">", "\\", "{" and "}". Only such a URL is sent to or
// written into a page.
bool isWebUrl(std::string_view url);

enum class Quotes { Kept, Escaped };
// The text as a status page shows it: "&", "<" and ">" as entities, and '"'
// too when asked (text placed in a page of our own).
std::string htmlEscape(std::string_view text, Quotes quotes = Quotes::Kept);

} // namespace tv
