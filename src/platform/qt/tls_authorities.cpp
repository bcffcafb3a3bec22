#include "platform/qt/tls_authorities.h"

#include "platform/qt/qt_text.h"

#include <QFile>
#include <QSslConfiguration>

namespace tv::platform::qt {

const QList<QSslCertificate>& SystemAuthorities::certificates()
{
    if (!m_certificates)
        m_certificates = QSslConfiguration::systemCaCertificates();
    return *m_certificates;
}

std::variant<QList<QSslCertificate>, std::string> extraAuthorities(const std::string& file)
{
    QFile pem(fromBytes(file));
    if (!pem.open(QIODevice::ReadOnly))
        return "cannot read the certificate authority file " + file + ": " + toBytes(pem.errorString());
    QList<QSslCertificate> authorities = QSslCertificate::fromData(pem.readAll(), QSsl::Pem);
    if (authorities.isEmpty())
        return "no PEM certificate in the certificate authority file " + file;
    return authorities;
}

} // namespace tv::platform::qt
