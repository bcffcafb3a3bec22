#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_web_client.h"

#include "run_events.h"
#include "temp_folder.h"
#include "test_authority.h"
#include "web_stand_in.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/resource.h>

namespace tv::platform::qt {
namespace {

using test::ServerCertificate;
using test::TestAuthority;
using test::WebStandIn;
using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

bool runUntil(const std::function<bool()>& done)
{
    QtEventLoop loop;
    return test::runEventsUntil(loop, done, 20'000);
}

// The authority is made once: every test of the suite trusts the same one.
class QtWebClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { authority = new TestAuthority(); }
    static void TearDownTestSuite()
    {
        delete authority;
        authority = nullptr;
    }

    static WebStandIn::Options serving(const std::string& mode,
                                       const ServerCertificate& (TestAuthority::*certificate)() const =
                                           &TestAuthority::good)
    {
        WebStandIn::Options options;
        options.mode = mode;
        options.tls = (authority->*certificate)();
        return options;
    }

    static WebRequest trusting(const std::string& url)
    {
        WebRequest request;
        request.url = url;
        request.extraCaFile = authority->caFile().string();
        return request;
    }

    // Starts `request`, checks `done` waits for the event loop, runs until it is told.
    std::optional<WebReply> fetch(const WebRequest& request)
    {
        std::optional<WebReply> told;
        client->start(request, [&](WebReply reply) { told = std::move(reply); });
        EXPECT_FALSE(told) << "told inside start()";
        runUntil([&] { return told.has_value(); });
        return told;
    }

    // Runs events until a request of another client has been refused a
    // connection: long enough for anything queued before it to have run.
    static void settle()
    {
        std::optional<WebReply> told;
        QtWebClient other;
        other.start(trusting(closedPortUrl()), [&](WebReply reply) { told = std::move(reply); });
        ASSERT_TRUE(runUntil([&] { return told.has_value(); }));
        ASSERT_THAT(told->error, HasSubstr("refused"));
    }

    // A loopback URL where nothing listens.
    static std::string closedPortUrl()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        return "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/hook";
    }

    static TestAuthority* authority;
    std::unique_ptr<QtWebClient> client = std::make_unique<QtWebClient>();
};

TestAuthority* QtWebClientTest::authority = nullptr;

TEST_F(QtWebClientTest, AServerTrustedThroughTheExtraAuthorityAnswers)
{
    WebStandIn server(serving("answer"));
    const auto reply = fetch(trusting(server.httpsUrl("/hook?x=1")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "");
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");
    EXPECT_EQ(reply->contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(reply->finalUrl, server.httpsUrl("/hook?x=1"));
}

struct CertificateRow {
    std::string name;
    const ServerCertificate& (TestAuthority::*certificate)() const;
    bool trustAuthority;
    std::string error;
};

void PrintTo(const CertificateRow& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedCertificate : public QtWebClientTest, public ::testing::WithParamInterface<CertificateRow> {};

// Nothing is sent over a connection whose certificate does not hold.
TEST_P(RefusedCertificate, EndsWithQtsReasonAndSendsNothing)
{
    const CertificateRow& row = GetParam();
    WebStandIn server(serving("answer", row.certificate));
    WebRequest request = trusting(server.httpsUrl("/hook"));
    if (!row.trustAuthority)
        request.extraCaFile.clear();
    const auto reply = fetch(request);
    ASSERT_TRUE(reply);
    EXPECT_THAT(reply->error, HasSubstr(row.error));
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->body, "");
    EXPECT_THAT(server.requests(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, RefusedCertificate,
    ::testing::Values(
        CertificateRow{"AuthorityNotTrusted", &TestAuthority::good, false,
                       "The issuer certificate of a locally looked up certificate could not be found"},
        CertificateRow{"Expired", &TestAuthority::expired, true, "The certificate has expired"},
        CertificateRow{"SelfSigned", &TestAuthority::selfSigned, true, "The certificate is self-signed, and untrusted"},
        CertificateRow{"ForAnotherHost", &TestAuthority::otherHost, true,
                       "The host name did not match any of the valid hosts for this certificate"}),
    [](const auto& info) { return info.param.name; });

struct AuthorityFileRow {
    std::string name;
    std::optional<std::string> contents; // none: the file is not there
    std::string error;
};

void PrintTo(const AuthorityFileRow& row, std::ostream* out)
{
    *out << row.name;
}

class BadAuthorityFile : public QtWebClientTest, public ::testing::WithParamInterface<AuthorityFileRow> {};

TEST_P(BadAuthorityFile, EndsNamingTheFileAndSendsNothing)
{
    const AuthorityFileRow& row = GetParam();
    test::TempFolder folder;
    if (row.contents)
        folder.write("authority.pem", *row.contents);
    const std::string file = (folder / "authority.pem").string();
    WebStandIn server(serving("answer"));
    WebRequest request = trusting(server.httpsUrl("/hook"));
    request.extraCaFile = file;
    const auto reply = fetch(request);
    ASSERT_TRUE(reply);
    EXPECT_THAT(reply->error, HasSubstr(row.error + " " + file));
    EXPECT_THAT(server.requests(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    AuthorityFiles, BadAuthorityFile,
    ::testing::Values(AuthorityFileRow{"Missing", std::nullopt, "cannot read the certificate authority file"},
                      AuthorityFileRow{"NotPem", "just text\n", "no PEM certificate in the certificate authority file"}),
    [](const auto& info) { return info.param.name; });

struct ChangedTrustRow {
    std::string name;
    // The "ExtraCaFile" of the second request; the server's authority is not in it.
    std::string (*extraCaFile)(const TestAuthority&);
};

void PrintTo(const ChangedTrustRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChangedTrust : public QtWebClientTest, public ::testing::WithParamInterface<ChangedTrustRow> {};

// The first request leaves its connection open; the second must not use it.
TEST_P(ChangedTrust, TheNextRequestChecksTheCertificateAgain)
{
    WebStandIn server(serving("answer"));
    const auto trusted = fetch(trusting(server.httpsUrl("/hook")));
    ASSERT_TRUE(trusted);
    ASSERT_EQ(trusted->error, "");

    WebRequest request = trusting(server.httpsUrl("/hook"));
    request.extraCaFile = GetParam().extraCaFile(*authority);
    const auto refused = fetch(request);
    ASSERT_TRUE(refused);
    EXPECT_THAT(refused->error, HasSubstr("The issuer certificate of a locally looked up certificate could not be found"));
    EXPECT_THAT(server.requests(), SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChangedTrust,
    ::testing::Values(ChangedTrustRow{"AnotherCertificateFile",
                                      [](const TestAuthority& a) { return a.selfSigned().certificate.string(); }},
                      ChangedTrustRow{"NoFile", [](const TestAuthority&) { return std::string(); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtWebClientTest, ARequestUnderTheFormerAuthoritiesStillEnds)
{
    WebStandIn server(serving("answer"));
    std::optional<WebReply> former;
    std::optional<WebReply> next;
    client->start(trusting(server.httpsUrl("/former")), [&](WebReply reply) { former = std::move(reply); });
    WebRequest request = trusting(server.httpsUrl("/next"));
    request.extraCaFile.clear();
    client->start(request, [&](WebReply reply) { next = std::move(reply); });
    ASSERT_TRUE(runUntil([&] { return former && next; }));
    EXPECT_EQ(former->error, "");
    EXPECT_EQ(former->status, 200);
    EXPECT_THAT(next->error, HasSubstr("The issuer certificate of a locally looked up certificate could not be found"));
}

const std::string kRedirected = "/ws/2/recording?query=Halo&fmt=json";

struct RedirectRow {
    std::string name;
    std::string mode;
    bool startHttps;
    // Where the redirect leads, "{port}" standing for the server's.
    std::string target;
};

void PrintTo(const RedirectRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string withPort(std::string text, int port)
{
    if (const auto at = text.find("{port}"); at != std::string::npos)
        text.replace(at, 6, std::to_string(port));
    return text;
}

class Redirect : public QtWebClientTest, public ::testing::WithParamInterface<RedirectRow> {
protected:
    std::optional<WebReply> fetchRedirected(const WebStandIn& server)
    {
        const RedirectRow& row = GetParam();
        return fetch(trusting(row.startHttps ? server.httpsUrl(kRedirected) : server.httpUrl(kRedirected)));
    }
};

using FollowedRedirect = Redirect;

// Qt may send the followed request twice, over a kept and a fresh connection:
// the counts below allow for that.
TEST_P(FollowedRedirect, EndsWhereItLed)
{
    WebStandIn server(serving(GetParam().mode));
    const auto reply = fetchRedirected(server);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "");
    EXPECT_EQ(reply->status, 200);
    EXPECT_THAT(reply->body, HasSubstr("\"recordings\""));
    const std::string finalUrl = withPort(GetParam().target, server.port());
    EXPECT_EQ(reply->finalUrl, finalUrl);
    const auto taken = server.requests();
    ASSERT_THAT(taken, SizeIs(Ge(2)));
    EXPECT_EQ(taken.front().scheme, GetParam().startHttps ? "https" : "http");
    EXPECT_THAT(finalUrl, StartsWith(taken.back().scheme + "://"));
}

INSTANTIATE_TEST_SUITE_P(
    WithinTheSchemeOrUpToHttps, FollowedRedirect,
    ::testing::Values(
        RedirectRow{"HttpsToHttps", "redirect-https", true, "https://127.0.0.1:{port}" + kRedirected},
        RedirectRow{"HttpToHttps", "redirect-https", false, "https://127.0.0.1:{port}" + kRedirected},
        RedirectRow{"HttpToHttp", "redirect-http", false, "http://127.0.0.1:{port}" + kRedirected}),
    [](const auto& info) { return info.param.name; });

using RefusedRedirect = Redirect;

// The server would answer there too (it speaks http beside https): the client alone refuses.
TEST_P(RefusedRedirect, EndsWithAnErrorNamingTheTarget)
{
    WebStandIn server(serving(GetParam().mode));
    const auto reply = fetchRedirected(server);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "redirect to " + withPort(GetParam().target, server.port()) + " refused");
    EXPECT_EQ(reply->status, 302);
    EXPECT_THAT(server.requests(), SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(
    DownFromHttpsOrToOtherSchemes, RefusedRedirect,
    ::testing::Values(RedirectRow{"HttpsToHttp", "redirect-http", true, "http://127.0.0.1:{port}" + kRedirected},
                      RedirectRow{"HttpsToFtp", "redirect-ftp", true, "ftp://127.0.0.1/x"},
                      RedirectRow{"HttpToFtp", "redirect-ftp", false, "ftp://127.0.0.1/x"}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtWebClientTest, TheSixthRedirectInARowIsRefused)
{
    WebStandIn server(serving("redirect-loop"));
    const auto reply = fetch(trusting(server.httpsUrl("/loop")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "more than 5 redirects, the last to " + server.httpsUrl("/loop?hop=6"));
    std::set<std::string> targets;
    for (const auto& request : server.requests())
        targets.insert(request.target);
    EXPECT_THAT(targets, ElementsAre("/loop", "/loop?hop=1", "/loop?hop=2", "/loop?hop=3", "/loop?hop=4",
                                     "/loop?hop=5"));
}

struct StatusRow {
    std::string mode;
    int status;
    std::string body;
    std::string retryAfter;
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.mode;
}

class StatusReply : public QtWebClientTest, public ::testing::WithParamInterface<StatusRow> {};

// An HTTP reply is a reply whatever its status or body: the caller reads them.
TEST_P(StatusReply, IsToldWithItsStatusAndNoError)
{
    const StatusRow& row = GetParam();
    WebStandIn::Options options = serving(row.mode);
    options.retryAfter = 7;
    WebStandIn server(options);
    const auto reply = fetch(trusting(server.httpsUrl("/search?term=Halo&entity=song&limit=5")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "");
    EXPECT_EQ(reply->status, row.status);
    EXPECT_EQ(reply->body, row.body);
    EXPECT_EQ(reply->retryAfter, row.retryAfter);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusReply,
                         ::testing::Values(StatusRow{"404", 404, "Not Found", ""},
                                           StatusRow{"503", 503, "Service Unavailable", "7"},
                                           StatusRow{"invalid", 200, "{\"results\": [", ""},
                                           StatusRow{"wrongshape", 200,
                                                     R"({"results": "none", "recordings": 7, "images": {}})", ""}),
                         [](const auto& info) { return "Mode" + info.param.mode; });

// The peak resident size of this process so far, in KiB.
long peakResidentKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The size of the stand-in's huge body.
constexpr long kHugeKib = 20 * 1024;

class TooLarge : public QtWebClientTest, public ::testing::WithParamInterface<std::string> {};

// A reply over the cap is cut off, whether its length is declared or not,
// and the 20 MiB never come into memory.
TEST_P(TooLarge, EndsWithAnErrorWithoutHoldingTheBody)
{
    WebStandIn server(serving(GetParam()));
    const long peakBefore = peakResidentKib();
    WebRequest request = trusting(server.httpsUrl("/search?term=Halo"));
    request.maxBodyBytes = 1024 * 1024;
    const auto reply = fetch(request);
    // Less than the body itself: the first TLS connection of a process alone
    // costs some megabytes (the system's authorities, the network thread).
    EXPECT_LT(peakResidentKib() - peakBefore, kHugeKib);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "reply larger than 1048576 bytes");
    EXPECT_EQ(reply->body.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Bodies, TooLarge, ::testing::Values("huge", "huge-unsized"),
                         [](const auto& info) { return info.param == "huge" ? "Declared" : "Undeclared"; });

TEST_F(QtWebClientTest, ABodyAsLongAsTheCapIsWhole)
{
    const std::string body = R"({"results": "none", "recordings": 7, "images": {}})";
    WebStandIn server(serving("wrongshape"));
    WebRequest request = trusting(server.httpsUrl("/x"));
    request.maxBodyBytes = body.size();
    const auto reply = fetch(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "");
    EXPECT_EQ(reply->body, body);
}

// The method, headers, body and Basic login arrive as given (RFC 7617's own example login).
TEST_F(QtWebClientTest, SendsTheMethodHeadersBodyAndBasicLogin)
{
    WebStandIn server(serving("answer"));
    WebRequest request = trusting(server.httpsUrl("/hook?station=k%C3%A9"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"X-Station", "Kéa FM"}};
    request.body = R"({"song": "Beyoncé - Halo"})";
    request.user = "Aladdin";
    request.password = "open sesame";
    const auto reply = fetch(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    const auto taken = server.requests();
    ASSERT_THAT(taken, SizeIs(1));
    EXPECT_EQ(taken[0].method, "POST");
    EXPECT_EQ(taken[0].target, "/hook?station=k%C3%A9");
    EXPECT_EQ(taken[0].body, R"({"song": "Beyoncé - Halo"})");
    EXPECT_EQ(taken[0].header("Content-Type"), "application/json");
    EXPECT_EQ(taken[0].header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(taken[0].header("X-Station"), "Kéa FM");
    EXPECT_EQ(taken[0].header("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

class Method : public QtWebClientTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Method, IsSentAsGiven)
{
    WebStandIn server(serving("answer"));
    WebRequest request = trusting(server.httpsUrl("/hook"));
    request.method = GetParam();
    const auto reply = fetch(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    const auto taken = server.requests();
    ASSERT_THAT(taken, SizeIs(1));
    EXPECT_EQ(taken[0].method, GetParam());
    EXPECT_EQ(taken[0].header("Authorization"), "");
}

INSTANTIATE_TEST_SUITE_P(Methods, Method, ::testing::Values("GET", "POST", "PUT", "DELETE", "PATCH"));

TEST_F(QtWebClientTest, ARefusedConnectionIsAnError)
{
    const auto reply = fetch(trusting(closedPortUrl()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_THAT(reply->error, HasSubstr("refused"));
}

class UnsupportedUrl : public QtWebClientTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnsupportedUrl, EndsWithAnErrorFromTheEventLoop)
{
    const auto reply = fetch(trusting(GetParam()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, "not an http:// or https:// URL: " + GetParam());
    EXPECT_EQ(reply->status, 0);
}

INSTANTIATE_TEST_SUITE_P(Urls, UnsupportedUrl,
                         ::testing::Values("ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/search", "http://",
                                           "https:///no-host", ""));

TEST_F(QtWebClientTest, ACancelledRequestIsNeverTold)
{
    WebStandIn server(serving("silent"));
    bool told = false;
    const auto id = client->start(trusting(server.httpsUrl("/hook")), [&](WebReply) { told = true; });
    ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));
    client->cancel(id);
    client->cancel(id + 100);
    settle();
    EXPECT_FALSE(told);
}

// An end already queued is dropped too: the cancel comes between the end and its telling.
TEST_F(QtWebClientTest, ACancelAfterTheEndBeforeItsTellingWins)
{
    bool told = false;
    const auto id = client->start(trusting("ftp://127.0.0.1/x"), [&](WebReply) { told = true; });
    client->cancel(id);
    settle();
    EXPECT_FALSE(told);
}

TEST_F(QtWebClientTest, DestroyingTheClientAbortsEverythingUntold)
{
    WebStandIn server(serving("silent"));
    int told = 0;
    for (const char* path : {"/a", "/b", "/c"})
        client->start(trusting(server.httpsUrl(path)), [&](WebReply) { ++told; });
    ASSERT_TRUE(runUntil([&] { return server.requests().size() >= 3; }));
    client->start(trusting("ftp://127.0.0.1/x"), [&](WebReply) { ++told; });
    client.reset();
    settle();
    EXPECT_EQ(told, 0);
}

// The caller may drop the client from inside `done`, with other requests still running.
TEST_F(QtWebClientTest, TheClientMayBeDestroyedFromInsideDone)
{
    WebStandIn silent(serving("silent"));
    WebStandIn answering(serving("answer"));
    int told = 0;
    client->start(trusting(silent.httpsUrl("/never")), [&](WebReply) { ++told; });
    client->start(trusting(answering.httpsUrl("/hook")), [&](WebReply) {
        ++told;
        client.reset();
    });
    ASSERT_TRUE(runUntil([&] { return client == nullptr; }));
    settle();
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace tv::platform::qt
