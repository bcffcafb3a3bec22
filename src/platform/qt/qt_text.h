#pragma once

#include <QString>

#include <string>

namespace tv::platform::qt {

// The core's text is bytes: UTF-8 when valid, else Windows-1252. Qt shows it
// decoded accordingly; what the user types goes back as UTF-8.
bool isUtf8(const std::string& bytes);
QString fromBytes(const std::string& bytes);
std::string toBytes(const QString& text);

} // namespace tv::platform::qt
