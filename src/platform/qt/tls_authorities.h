#pragma once

#include <QList>
#include <QSslCertificate>

#include <optional>
#include <string>
#include <variant>

namespace tv::platform::qt {

// The system's certificate authorities, read on first use and kept: reading
// the store takes a tenth of a second, which would hold up every other socket
// of the thread on each connection. One is shared by the connections of a
// platform.
class SystemAuthorities final {
public:
    const QList<QSslCertificate>& certificates();

private:
    std::optional<QList<QSslCertificate>> m_certificates;
};

// The authorities of a PEM file (the "ExtraCaFile" setting), or an error
// text for the log when it gives none.
std::variant<QList<QSslCertificate>, std::string> extraAuthorities(const std::string& file);

} // namespace tv::platform::qt
