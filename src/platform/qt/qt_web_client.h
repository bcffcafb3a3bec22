#pragma once

#include "platform/qt/tls_authorities.h"
#include "platform/web_client.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QStringList>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QNetworkReply;
class QSslError;

namespace tv::platform::qt {

// The web client over QNetworkAccessManager. Every end of a request, failures
// found before anything is sent included, is told from a later event-loop pass.
class QtWebClient final : public WebClient {
public:
    static constexpr int kMaxRedirects = 5;
    // The most a reply holds unread: a body is taken in reads of at most this.
    static constexpr qint64 kReadBytes = 64 * 1024;

    QtWebClient() = default;
    // Aborts whatever runs, telling none of it.
    ~QtWebClient() override;
    QtWebClient(const QtWebClient&) = delete;
    QtWebClient& operator=(const QtWebClient&) = delete;

    Id start(const WebRequest& request, Done done) override;
    void cancel(Id id) override;

private:
    struct Transfer {
        Done done;
        QNetworkReply* reply = nullptr; // null once the request ended
        std::size_t maxBodyBytes = 0;
        QByteArray body;
        QStringList sslErrors;
    };

    void watch(Id id, QNetworkReply* reply);
    void onDownloadProgress(Id id, qint64 total);
    void onSslErrors(Id id, const QList<QSslError>& errors);
    void onFinished(Id id);
    // Takes what the reply holds; false when that went over the cap, which ends the request.
    bool takeBody(Id id, Transfer& transfer);
    void fail(Id id, std::string why);
    // Detaches the reply and tells `reply` from a later event-loop pass.
    void end(Id id, WebReply reply);
    void deliver(Id id, WebReply reply);
    Transfer* find(Id id);
    // The manager for a request trusting the system's store and `extra`.
    QNetworkAccessManager& managerTrusting(const QList<QSslCertificate>& extra);
    void dropIdleManagers();

    // The context of every connection and queued call: none outlives the client.
    QObject m_events;
    std::unique_ptr<QNetworkAccessManager> m_manager = std::make_unique<QNetworkAccessManager>();
    QList<QSslCertificate> m_extraAuthorities; // what m_manager's requests trust beside the system's store
    SystemAuthorities m_systemAuthorities;
    // Managers of requests under other authorities, each kept until its last request ends.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_retired;
    std::map<Id, Transfer> m_transfers;
    Id m_nextId = 1;
};

} // namespace tv::platform::qt
