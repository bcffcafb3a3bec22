#include "platform/qt/qt_web_client.h"

#include "platform/qt/qt_text.h"
#include "platform/qt/tls_authorities.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace tv::platform::qt {
namespace {

const QString kHttp = QStringLiteral("http");
const QString kHttps = QStringLiteral("https");

std::string text(const QUrl& url)
{
    return toBytes(url.toString(QUrl::FullyEncoded));
}

std::optional<QUrl> webUrl(const std::string& bytes)
{
    const QUrl url(fromBytes(bytes), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != kHttp && url.scheme() != kHttps) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// RFC 7617: the user-id and password joined by a colon, in base64.
QByteArray basicAuthorization(const std::string& user, const std::string& password)
{
    return QByteArrayLiteral("Basic ") + QByteArray::fromStdString(user + ':' + password).toBase64();
}

// `system` with `extra` beside it.
void addAuthorities(const QList<QSslCertificate>& system, const QList<QSslCertificate>& extra,
                    QNetworkRequest& request)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Setting any authority list turns off the system store's on-demand
    // loading, so the system's authorities are listed here as well.
    tls.setCaCertificates(system + extra);
    request.setSslConfiguration(tls);
}

// Qt reports 4xx and 5xx statuses as errors of these kinds; they are replies all the same.
bool statusOnly(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Why a redirect was not followed, in our words; nullopt when the reply did not end on one.
std::optional<std::string> redirectRefused(QNetworkReply& reply)
{
    const QByteArray location = reply.rawHeader("Location");
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (location.isEmpty() || status < 300 || status > 399)
        return std::nullopt;
    const std::string target = text(reply.url().resolved(QUrl::fromEncoded(location)));
    switch (reply.error()) {
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
        return "redirect to " + target + " refused";
    case QNetworkReply::TooManyRedirectsError:
        return "more than " + std::to_string(QtWebClient::kMaxRedirects) + " redirects, the last to " + target;
    default:
        return std::nullopt;
    }
}

WebReply failure(std::string why)
{
    WebReply failed;
    failed.error = std::move(why);
    return failed;
}

WebReply describe(QNetworkReply& reply)
{
    WebReply described;
    described.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    described.contentType = reply.rawHeader("Content-Type").toStdString();
    described.retryAfter = reply.rawHeader("Retry-After").toStdString();
    described.finalUrl = text(reply.url());
    return described;
}

// Whatever else happens to the reply, none of it reaches the client any more.
void release(QNetworkReply* reply, QObject* client)
{
    QObject::disconnect(reply, nullptr, client, nullptr);
    reply->abort();
    reply->deleteLater();
}

} // namespace

QtWebClient::~QtWebClient()
{
    for (auto& [id, transfer] : m_transfers)
        if (transfer.reply)
            release(transfer.reply, &m_events);
}

WebClient::Id QtWebClient::start(const WebRequest& request, Done done)
{
    const Id id = m_nextId++;
    Transfer& transfer = m_transfers[id];
    transfer.done = std::move(done);
    transfer.maxBodyBytes = request.maxBodyBytes;

    const std::optional<QUrl> url = webUrl(request.url);
    if (!url) {
        end(id, failure("not an http:// or https:// URL: " + request.url));
        return id;
    }
    QNetworkRequest asked(*url);
    QList<QSslCertificate> extra;
    if (!request.extraCaFile.empty()) {
        auto read = extraAuthorities(request.extraCaFile);
        if (std::string* why = std::get_if<std::string>(&read)) {
            end(id, failure(std::move(*why)));
            return id;
        }
        extra = std::get<QList<QSslCertificate>>(std::move(read));
        addAuthorities(m_systemAuthorities.certificates(), extra, asked);
    }
    // Qt's own rule is ours: within the scheme or up from http to https. (Its
    // user-verified policy loses the reply from the second redirect on.)
    asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    asked.setMaximumRedirectsAllowed(kMaxRedirects);
    if (!request.user.empty())
        asked.setRawHeader("Authorization", basicAuthorization(request.user, request.password));
    for (const auto& [name, value] : request.headers)
        asked.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));

    const QByteArray method = QByteArray::fromStdString(request.method.empty() ? "GET" : request.method);
    watch(id, managerTrusting(extra).sendCustomRequest(asked, method, QByteArray::fromStdString(request.body)));
    return id;
}

void QtWebClient::cancel(Id id)
{
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    if (found->second.reply)
        release(found->second.reply, &m_events);
    m_transfers.erase(found);
    dropIdleManagers();
}

// Qt reuses a kept-alive connection to the same server whatever the request's
// authorities, so requests under other authorities go to a manager of their
// own. (Clearing the manager's connections instead would strand the requests
// it carries: they would never end.)
QNetworkAccessManager& QtWebClient::managerTrusting(const QList<QSslCertificate>& extra)
{
    if (extra != m_extraAuthorities) {
        m_extraAuthorities = extra;
        m_retired.push_back(std::exchange(m_manager, std::make_unique<QNetworkAccessManager>()));
        dropIdleManagers();
    }
    return *m_manager;
}

void QtWebClient::dropIdleManagers()
{
    std::erase_if(m_retired, [this](std::unique_ptr<QNetworkAccessManager>& manager) {
        const bool carries = std::any_of(m_transfers.begin(), m_transfers.end(), [&](const auto& entry) {
            return entry.second.reply && entry.second.reply->manager() == manager.get();
        });
        // Later: this may run inside a signal of one of its replies.
        if (!carries)
            manager.release()->deleteLater();
        return !carries;
    });
}

void QtWebClient::watch(Id id, QNetworkReply* reply)
{
    m_transfers.at(id).reply = reply;
    // Bounds what Qt holds unread, so a long body waits in the socket, not in memory.
    reply->setReadBufferSize(kReadBytes);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_events,
                     [this, id](qint64, qint64 total) { onDownloadProgress(id, total); });
    QObject::connect(reply, &QNetworkReply::readyRead, &m_events, [this, id] {
        if (Transfer* transfer = find(id))
            takeBody(id, *transfer);
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, &m_events,
                     [this, id](const QList<QSslError>& errors) { onSslErrors(id, errors); });
    QObject::connect(reply, &QNetworkReply::finished, &m_events, [this, id] { onFinished(id); });
}

void QtWebClient::onDownloadProgress(Id id, qint64 total)
{
    // A declared length over the cap ends the request before its body comes.
    const Transfer* transfer = find(id);
    if (transfer && total > 0 && static_cast<std::size_t>(total) > transfer->maxBodyBytes)
        fail(id, "reply larger than " + std::to_string(transfer->maxBodyBytes) + " bytes");
}

void QtWebClient::onSslErrors(Id id, const QList<QSslError>& errors)
{
    // Never ignored: the handshake fails after this and the texts say why.
    if (Transfer* transfer = find(id))
        for (const QSslError& error : errors)
            transfer->sslErrors.append(error.errorString());
}

bool QtWebClient::takeBody(Id id, Transfer& transfer)
{
    const QByteArray read = transfer.reply->readAll();
    if (static_cast<std::size_t>(transfer.body.size()) + static_cast<std::size_t>(read.size()) >
        transfer.maxBodyBytes) {
        fail(id, "reply larger than " + std::to_string(transfer.maxBodyBytes) + " bytes");
        return false;
    }
    transfer.body.append(read);
    return true;
}

void QtWebClient::onFinished(Id id)
{
    Transfer* transfer = find(id);
    if (!transfer || !takeBody(id, *transfer))
        return;
    QNetworkReply& reply = *transfer->reply;
    WebReply finished = describe(reply);
    if (finished.status > 0 && statusOnly(reply.error()))
        finished.body = transfer->body.toStdString();
    else if (const std::optional<std::string> redirect = redirectRefused(reply))
        finished.error = *redirect;
    else if (!transfer->sslErrors.isEmpty())
        finished.error = toBytes(transfer->sslErrors.join(QStringLiteral("; ")));
    else
        finished.error = toBytes(reply.errorString());
    end(id, std::move(finished));
}

void QtWebClient::fail(Id id, std::string why)
{
    WebReply failed = describe(*m_transfers.at(id).reply);
    failed.error = std::move(why);
    end(id, std::move(failed));
}

void QtWebClient::end(Id id, WebReply reply)
{
    Transfer& transfer = m_transfers.at(id);
    if (transfer.reply) {
        release(transfer.reply, &m_events);
        transfer.reply = nullptr;
        dropIdleManagers();
    }
    // Queued even when the reply has finished, so `done` never runs inside
    // start() or inside one of the reply's own signals.
    QTimer::singleShot(0, &m_events, [this, id, reply]() mutable { deliver(id, std::move(reply)); });
}

void QtWebClient::deliver(Id id, WebReply reply)
{
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    const Done done = std::move(found->second.done);
    m_transfers.erase(found);
    if (done)
        done(std::move(reply));
}

QtWebClient::Transfer* QtWebClient::find(Id id)
{
    const auto found = m_transfers.find(id);
    return found == m_transfers.end() || !found->second.reply ? nullptr : &found->second;
}

} // namespace tv::platform::qt
