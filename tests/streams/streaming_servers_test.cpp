#include "net_window.h"

#include "net/url_encoding.h"
#include "shell/failure.h"
#include "shoutcast_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tv::test {
namespace {

// Must match the host and port that SetUp listens on, or serve on row 0 would reach no peer.
constexpr const char* kAddress = "http://127.0.0.3:8000";

// Wraps the page that shoutcastStatusPage renders in a full HTTP reply. The defaults 3, 32 and 5
// are the figures behind the caption "Stream 1: 3/32 Peak: 5" that several tests expect.
std::string statusReply(const std::string& song, int listeners = 3, int maximum = 32, int peak = 5)
{
    ShoutcastStatus status;
    status.song = song;
    status.listeners = listeners;
    status.maxListeners = maximum;
    status.peak = peak;
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + shoutcastStatusPage(status);
}

// Keeps only the request line. If there is no CRLF, find gives npos and substr returns the whole
// request.
std::string firstLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

// Deriving from NetWindow as well as the test class lets each test reach platform, window,
// servers, logged, rules and serve directly.
class StreamingServersTest : public ::testing::Test, public NetWindow {
protected:
    void SetUp() override
    {
        platform.network.listen("127.0.0.3", 8000, peer);
        // Row 0 is the row most tests serve, and "pw" appears literally in the expected request
        // lines.
        setRow(0, kAddress, "pw");
    }


    // Connection attempts of every socket.
    int connects() const
    {
        // Adds up the connection attempts on every socket the fake network made, so a test can
        // prove that a rejected address never reached the network.
        int total = 0;
        for (const FakeSocket* socket : platform.network.sockets)
            total += socket->connects;
        return total;
    }

    // The old server: takes the song, then shows it on its status page.
    void serverShows(const std::string& song)
    {
        // The replies are queued in order: the first answers the updinfo request and the second
        // answers the status-page request that serve searches for the song.
        peer.answer("HTTP/1.0 200 OK\r\n\r\nUpdate successful");
        peer.answer(statusReply(song));
    }

    ScriptedPeer peer;
};

TEST_F(StreamingServersTest, SendsTheSongThenReadsTheStatusPageBack)
{
    serverShows("A - B");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);

    ASSERT_EQ(peer.requests.size(), 2u);
    // The song is percent-encoded in the updinfo query, with even '-' sent as %2D. The second
    // request carries only the password.
    EXPECT_EQ(firstLine(peer.requests[0]), "GET /admin.cgi?pass=pw&mode=updinfo&song=A%20%2D%20B HTTP/1.1");
    EXPECT_EQ(firstLine(peer.requests[1]), "GET /admin.cgi?pass=pw HTTP/1.1");
    for (const std::string& request : peer.requests) {
        EXPECT_EQ(request.find("Host:"), std::string::npos);
        EXPECT_EQ(request.find("Connection:"), std::string::npos);
    }
    // The status figures fill panel 1's caption as listeners/maximum and peak. On success the
    // row's error text stays empty.
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
    EXPECT_TRUE(logged.has("Server 127.0.0.3 updated with: A - B"));
    EXPECT_FALSE(logged.has("Server1**Upload Not Successful!**"));
    EXPECT_EQ(servers.errorText(0), "");
}

TEST_F(StreamingServersTest, ThePrependTextGoesInFrontButIsNotLookedForOnThePage)
{
    // The prefix is sent as part of the song, but the status page shows only "A - B" and the run
    // still succeeds. The log line names the song without the prefix.
    rules.setPrependText("Now: ");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusReply("A - B"));
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(firstLine(peer.requests[0]), "GET /admin.cgi?pass=pw&mode=updinfo&song=Now%3A%20A%20%2D%20B HTTP/1.1");
    EXPECT_TRUE(logged.has("Server 127.0.0.3 updated with: A - B"));
}

TEST_F(StreamingServersTest, TheSongMayBeShownEscapedOrInAnotherLetterCase)
{
    // Each turn queues a fresh pair of replies, and each song holds characters such as '&', '<' or
    // '/' that serve must still match on the page.
    for (const std::string song : {"Simon & Garfunkel - <Live>", "AC/DC - T.N.T."}) {
        serverShows(song); // the status page escapes it
        EXPECT_EQ(serve(0, song), ServerOutcome::Succeeded) << song;
    }
    // The page shows the song in lower case while serve is given upper case, so the match ignores
    // letter case.
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusReply("artist - title"));
    EXPECT_EQ(serve(0, "ARTIST - TITLE"), ServerOutcome::Succeeded);
}

TEST_F(StreamingServersTest, AUtf8SongIsFoundOnAPageThatAlsoHoldsWindows1252Bytes)
{
    // The song is given as UTF-8 bytes. The appended paragraph puts bytes in another encoding on
    // the same page, yet both the song match and the figures must still work.
    const std::string song = "Beyonc\xC3\xA9 - Halo";
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusReply(song) + "<p>Caf\xE9 del Mar</p>");
    EXPECT_EQ(serve(0, song), ServerOutcome::Succeeded);
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
}

TEST_F(StreamingServersTest, APageWithoutTheSongIsAFailedUpdateAndShowsTheStreamDown)
{
    // A status page without the song counts as a failed update. The log gets the failure line,
    // panel 1 shows the stream down and the tray warns, with no "updated with" line.
    serverShows("Something Else");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_TRUE(logged.has("Server1**Upload Not Successful!**"));
    EXPECT_EQ(window.ui.panel(1).caption(), "!! Stream Down !!");
    EXPECT_EQ(platform.desktop.trayTip(), "Server 1 Is Down!");
    EXPECT_FALSE(logged.has("Server 127.0.0.3 updated with: A - B"));
}

TEST_F(StreamingServersTest, TheSongButNoFiguresIsASuccessWithoutTheUpdatedLine)
{
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    // This hand-written page has the song, the listeners and the peak but no maximum. The caption
    // shows 0 for the maximum, and the "updated with" line is left out even though the outcome is
    // Succeeded.
    peer.answer("HTTP/1.0 200 OK\r\n\r\nCurrent Song: A - B. Stream is up with 3 listeners. Listener Peak <b>4");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/0 Peak: 4");
    EXPECT_FALSE(logged.has("Server 127.0.0.3 updated with: A - B"));
}

TEST_F(StreamingServersTest, AnAddressWithoutSchemeGetsItBeforeAnythingIsSent)
{
    setRow(0, "127.0.0.3:8000", "pw");
    serverShows("A - B");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    EXPECT_EQ(window.ui.TxtServer[0].text(), "http://127.0.0.3:8000");
    EXPECT_EQ(window.settings.GetSetting("Server0", ""), "http://127.0.0.3:8000");

    setRow(0, "HTTP://127.0.0.3:8000", "pw");
    serverShows("A - B");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    EXPECT_EQ(window.ui.TxtServer[0].text(), "HTTP://127.0.0.3:8000");
}

class ConfigErrorAddress : public StreamingServersTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ConfigErrorAddress, ShowsTheFormatAndEndsTheRun)
{
    parts.signals.SetReady(false);
    setRow(2, GetParam(), "pw");
    // A config error ends the whole run. It shows one critical OK message, enables the update
    // button again, clears busy, sets the MISC02 icon from the folder and the "CONFIG ERROR!" tip,
    // and makes no connection.
    EXPECT_EQ(serve(2, "A - B"), ServerOutcome::ConfigError);

    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].prompt, "The Server box should be in the format: http://servername:port");
    EXPECT_EQ(platform.dialogs.messages[0].icon, platform::Icon::Critical);
    EXPECT_EQ(platform.dialogs.messages[0].buttons, platform::Buttons::Ok);
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
    EXPECT_FALSE(platform.desktop.busy);
    EXPECT_EQ(platform.desktop.windowIcon(), (folder.path() / "icons/MISC02.ICO").string());
    EXPECT_EQ(platform.desktop.trayTip(), "CONFIG ERROR!");
    EXPECT_EQ(connects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ConfigErrorAddress,
                         ::testing::Values("http://host", "http://", "host", "", "http://a://b:8000",
                                           " http://host:8000"));

// These addresses have a usable host but a port that is empty, zero, too large or negative, or is
// followed by a path. They fail only this server's turn instead of ending the run.
class BadPortAddress : public StreamingServersTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadPortAddress, FailsThatServersTurnWithoutSendingAnything)
{
    setRow(1, GetParam(), "pw");
    EXPECT_EQ(serve(1, "A - B"), ServerOutcome::Failed);

    const std::string error = "Error-Server2 The port must be a whole number from 1 to 65535";
    EXPECT_EQ(servers.errorText(1), error);
    // The log holds exactly these three lines, in this order: the error, the indented Check line
    // with the address as typed, then the failure line. Row 1 is named Server2 because the names
    // count from 1.
    const std::vector<std::string> expected{error, "          Check: " + GetParam(),
                                            "Server2**Upload Not Successful!**"};
    EXPECT_EQ(logged.lines(), expected);
    EXPECT_EQ(connects(), 0);
    EXPECT_EQ(window.ui.panel(2).caption(), "!! Stream Down !!");
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, BadPortAddress,
                         ::testing::Values("http://127.0.0.3:", "http://127.0.0.3:0", "http://127.0.0.3:99999",
                                           "http://127.0.0.3:65536", "http://127.0.0.3:-8000",
                                           "http://127.0.0.3:8000/x", "http://127.0.0.3:8000/"));

TEST_F(StreamingServersTest, APortAbove32767IsAPort)
{
    // 65000 is above the signed 16-bit range but is still a valid port, so the peer listens on
    // this second port too.
    platform.network.listen("127.0.0.3", 65000, peer);
    setRow(0, "http://127.0.0.3:65000", "pw");
    serverShows("A - B");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    EXPECT_EQ(peer.requests.size(), 2u);
}

TEST_F(StreamingServersTest, ARefusedServerFailsQuickly)
{
    setRow(3, "http://127.0.0.9:8000", "pw");
    setRow(2, "http://my host:8000", "pw");
    const std::int64_t start = nowMs();
    EXPECT_EQ(serve(3, "A - B"), ServerOutcome::Failed);
    EXPECT_EQ(serve(2, "A - B"), ServerOutcome::Failed);
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("Server4**Upload Not Successful!**"));
    EXPECT_TRUE(logged.has("Server3**Upload Not Successful!**"));
    EXPECT_EQ(window.ui.panel(4).caption(), "!! Stream Down !!");
}

TEST_F(StreamingServersTest, ASilentServerCostsTwoTimeOuts)
{
    // With a 2-second time-out and a peer that stays quiet twice, the first request's time-out
    // doesn't end the turn. The status request is still sent and times out too, so the run takes
    // just over 4000 ms, with up to 200 ms of slack.
    servers.setServerTimeOut(2);
    peer.stayQuiet().stayQuiet();
    const std::int64_t start = nowMs();
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_GT(nowMs() - start, 4000);
    EXPECT_LE(nowMs() - start, 4200);
    EXPECT_TRUE(logged.has("Server1: TIMED OUT!!"));
}

TEST_F(StreamingServersTest, AServerThatClosesMidReplyFails)
{
    const std::string page = statusReply("A - B");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    // The status reply is cut just before "Current Song", so the connection closes before the song
    // or any figures arrive.
    peer.answer(page.substr(0, page.find("Current Song")));
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
}

TEST_F(StreamingServersTest, TheErrorTextIsEmptiedAtEachTurn)
{
    // Port 0 leaves error text on row 0, and the later successful turn must clear it.
    setRow(0, "http://127.0.0.3:0", "pw");
    serve(0, "A - B");
    ASSERT_NE(servers.errorText(0), "");
    setRow(0, kAddress, "pw");
    serverShows("A - B");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);
    EXPECT_EQ(servers.errorText(0), "");
}

TEST_F(StreamingServersTest, NoByteOfSongOrPasswordCanBreakTheRequestLine)
{
    // everyByte holds each of the 256 char values once, including NUL, CR, LF and space.
    std::string everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += static_cast<char>(value);
    setRow(0, kAddress, everyByte);
    // The prefix also holds CR, LF and a space, so the sent song starts with line breaks.
    rules.setPrependText("\r\n ");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusReply(everyByte));
    serve(0, everyByte);

    ASSERT_EQ(peer.requests.size(), 2u);
    // The password goes through percentEncode and the song through UrlEncode. The expected lines
    // show which encoder each part of the query uses.
    const std::string pass = "admin.cgi?pass=" + percentEncode(everyByte);
    EXPECT_EQ(firstLine(peer.requests[0]),
              "GET /" + pass + "&mode=updinfo&song=" + UrlEncode("\r\n " + everyByte) + " HTTP/1.1");
    EXPECT_EQ(firstLine(peer.requests[1]), "GET /" + pass + " HTTP/1.1");
    for (const std::string& request : peer.requests) {
        EXPECT_EQ(std::count(request.begin(), request.end(), '\n'), 4); // request line, two headers, end
        // Four CRs and four LFs mean each of the four lines ends with its own CRLF, so no raw CR
        // or LF from the song or password reaches the request.
        EXPECT_EQ(std::count(request.begin(), request.end(), '\r'), 4);
    }
}

TEST_F(StreamingServersTest, ThePasswordIsSentEncodedAndNeverLogged)
{
    // The space and '&' show up as %20 and %26 in the pass parameter.
    const std::string password = "Se cret&42";
    setRow(0, kAddress, password);
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusReply("A - B"));
    serve(0, "A - B");
    // Row 1's port 0 fails before sending, so it adds error and Check lines to the log. The loop
    // below checks that no logged line contains part of the password.
    setRow(1, "http://127.0.0.3:0", password);
    serve(1, "A - B");

    // Row 1 never connects, so only row 0's two requests reach the peer. requests[1] is row 0's
    // status request.
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(firstLine(peer.requests[1]), "GET /admin.cgi?pass=Se%20cret%2642 HTTP/1.1");
    for (const std::string& line : logged.lines()) {
        EXPECT_EQ(line.find("cret"), std::string::npos) << line;
    }
    EXPECT_TRUE(window.ui.TxtPassword[0].masked());
}

TEST_F(StreamingServersTest, TheRowsControlsWriteTheirSettingsAndClearTheTick)
{
    TextBox& server = window.ui.TxtServer[1];
    // Editing the server box saves "Server1" and mirrors the text into the browser menu entry.
    // Empty text disables that entry and saves an empty string, not the default.
    server.setText("http://radio.example:8000");
    EXPECT_EQ(window.settings.GetSetting("Server1", ""), "http://radio.example:8000");
    EXPECT_EQ(window.ui.mnuServerBrowser[1].caption(), "http://radio.example:8000");
    EXPECT_TRUE(window.ui.mnuServerBrowser[1].enabled());
    server.setText("");
    EXPECT_FALSE(window.ui.mnuServerBrowser[1].enabled());
    EXPECT_EQ(window.settings.GetSetting("Server1", "x"), "");

    window.ui.TxtPassword[1].setText("secret");
    // The password is stored among the platform secrets and never in the plain settings.
    EXPECT_EQ(platform.secrets.values["Password1"], "secret");
    EXPECT_EQ(platform.settings.values.count("Password1"), 0u);

    // Typing in either box clears the row's tick: keyDown for the server box, keyPress for the
    // password box.
    window.ui.chkServer[1].setTicked(true);
    server.keyDown();
    EXPECT_FALSE(window.ui.chkServer[1].ticked());
    window.ui.chkServer[1].setTicked(true);
    window.ui.TxtPassword[1].keyPress();
    EXPECT_FALSE(window.ui.chkServer[1].ticked());
}

TEST_F(StreamingServersTest, TheTickColoursTheRowAndSetsThePanel)
{
    CheckBox& active = window.ui.chkServer[3];
    // Ticking row 3 turns both boxes white and sets panel 4 (row plus 1) to connecting. Unticking
    // turns them light grey and shows "Disconnected", with a space before it.
    active.setTicked(true);
    EXPECT_EQ(window.ui.TxtServer[3].backColour(), kWhite);
    EXPECT_EQ(window.ui.TxtPassword[3].backColour(), kWhite);
    EXPECT_EQ(window.ui.panel(4).caption(), "Server4Connecting..");
    active.setTicked(false);
    EXPECT_EQ(window.ui.TxtServer[3].backColour(), kLightGrey);
    EXPECT_EQ(window.ui.TxtPassword[3].backColour(), kLightGrey);
    EXPECT_EQ(window.ui.panel(4).caption(), "Server4 Disconnected");
}

TEST_F(StreamingServersTest, WhichServersAreActiveIsSavedAndLoaded)
{
    window.ui.chkServer[0].setTicked(false);
    window.ui.chkServer[2].setTicked(true);
    // Save writes "0" or "1" under ServerActive followed by the row number.
    servers.SaveServerActivity();
    EXPECT_EQ(platform.settings.values["ServerActive0"], "0");
    EXPECT_EQ(platform.settings.values["ServerActive2"], "1");

    window.ui.chkServer[2].setTicked(false);
    // The value is written straight into the store, so the load below must read it from there.
    // Load also re-ticks row 2 from its saved "1", which updates panel 2.
    platform.settings.values["ServerActive1"] = "1";
    servers.LoadServerActivity();
    EXPECT_FALSE(window.ui.chkServer[0].ticked());
    EXPECT_TRUE(window.ui.chkServer[1].ticked());
    EXPECT_TRUE(window.ui.chkServer[2].ticked());
    EXPECT_EQ(window.ui.panel(2).caption(), "Server2Connecting..");

    // A stored value of "2" makes the load throw Failure instead of being read as ticked.
    platform.settings.values["ServerActive3"] = "2";
    EXPECT_THROW(servers.LoadServerActivity(), Failure);
}

TEST_F(StreamingServersTest, TheTimeOutIsKeptWrittenAndShown)
{
    // One call keeps the value in servers, passes it to window.serverTimeOut, saves it as text
    // under "ServerTimeOut" and shows it as the menu caption.
    servers.setServerTimeOut(45);
    EXPECT_EQ(servers.timeOutSeconds(), 45);
    EXPECT_EQ(window.serverTimeOut.seconds(), 45);
    EXPECT_EQ(platform.settings.values["ServerTimeOut"], "45");
    EXPECT_EQ(window.ui.mnuServerTimeOut.caption(), "45");
}

// One dialog answer paired with the time-out it should leave behind.
struct TimeOutAnswer {
    std::string answer;
    std::int32_t expected; // 17: left unchanged
};

// Lets gtest name each parameter row by its quoted answer in failure output.
void PrintTo(const TimeOutAnswer& row, std::ostream* out)
{
    *out << '"' << row.answer << '"';
}

class TimeOutDialog : public StreamingServersTest, public ::testing::WithParamInterface<TimeOutAnswer> {};

TEST_P(TimeOutDialog, TakesWholeSecondsFrom1To9999)
{
    // Starting from 17 makes a rejected answer visible as an unchanged value. The dialog still
    // offers "30" as its default, and a rejection shows no message.
    servers.setServerTimeOut(17);
    platform.dialogs.inputAnswers.push_back(GetParam().answer);
    servers.mnuServerTimeOut_Click();
    ASSERT_EQ(platform.dialogs.inputs.size(), 1u);
    EXPECT_EQ(platform.dialogs.inputs[0].prompt, "Please enter the server timeout, in seconds");
    EXPECT_EQ(platform.dialogs.inputs[0].title, "Server TimeOut Setting, In Seconds");
    EXPECT_EQ(platform.dialogs.inputs[0].defaultAnswer, "30");
    EXPECT_EQ(servers.timeOutSeconds(), GetParam().expected);
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

// 0, -5, 10000, non-numbers and empty text are rejected, while 1 and 9999 are accepted. "2.5"
// gives 2 and "3.5" gives 4, so halves round to even. "0.4" rounds to 0 and is rejected, and
// spaces around " 60 " are ignored.
INSTANTIATE_TEST_SUITE_P(Answers, TimeOutDialog,
                         ::testing::Values(TimeOutAnswer{"0", 17}, TimeOutAnswer{"-5", 17},
                                           TimeOutAnswer{"10000", 17}, TimeOutAnswer{"abc", 17},
                                           TimeOutAnswer{"", 17}, TimeOutAnswer{"9999", 9999},
                                           TimeOutAnswer{"1", 1}, TimeOutAnswer{"2.5", 2}, TimeOutAnswer{"3.5", 4},
                                           TimeOutAnswer{"0.4", 17}, TimeOutAnswer{" 60 ", 60}));

TEST_F(StreamingServersTest, TheBrowserCommandOpensTheAdminPageWithTheEncodedPassword)
{
    setRow(1, "127.0.0.3:8000", "p w&x");
    servers.mnuServerBrowser_Click(1);
    setRow(2, "HTTP://radio.example:8000", "pw");
    servers.mnuServerBrowser_Click(2);
    EXPECT_EQ(platform.desktop.opened, (std::vector<std::string>{"http://127.0.0.3:8000/admin.cgi?pass=p%20w%26x",
                                                                 "HTTP://radio.example:8000/admin.cgi?pass=pw"}));
    EXPECT_TRUE(platform.dialogs.messages.empty());

    // When the page can't be opened, the user gets one message with no icon and an empty title.
    platform.desktop.openSucceeds = false;
    servers.mnuServerBrowser_Click(1);
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].prompt, "Unable to open the webpage!");
    EXPECT_EQ(platform.dialogs.messages[0].icon, platform::Icon::None);
    EXPECT_EQ(platform.dialogs.messages[0].title, "");
}

} // namespace
} // namespace tv::test
