// The program's command-line modes, run as the operator runs them: the built
// program in a process of its own, with no display, against a played log in a
// temporary folder and the old streaming server's loopback stand-in.
#include "album_art_fixture.h"
#include "ftp_servers.h"
#include "modal_driver.h"
#include "shell/settings.h"
#include "shoutcast_fixture.h"
#include "station_service_fixture.h"
#include "temp_folder.h"

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace tv::app {
namespace {

// The stand-in, asking for the password the server boxes start with.
test::ShoutcastFixture::Options withDefaultPassword()
{
    test::ShoutcastFixture::Options options;
    options.password = defaults::kServerPassword;
    return options;
}

constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";

std::string marked(const std::string& region)
{
    return std::string(kMarker) + region + kMarker;
}

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CommandLineModes : public ::testing::Test {
public:
    CommandLineModes()
    {
        settings.setValue(QStringLiteral("Settings/CartwellPath"), QString::fromStdString((folder / "cartwell").string()));
        settings.setValue(QStringLiteral("Settings/AutoUpdate"), QStringLiteral("1"));
        settings.sync();
        std::filesystem::create_directories(folder / "program");
    }

    // A played item, in today's log and tomorrow's (a run across midnight
    // still finds it).
    void play(const std::string& artist, const std::string& title, const std::string& categories,
              const std::string& time = "21:00:00")
    {
        for (const QDate day : {QDate::currentDate(), QDate::currentDate().addDays(1)}) {
            const auto logs = folder / "cartwell" / "logs";
            std::filesystem::create_directories(logs);
            std::ofstream log(logs / (std::to_string(day.day()) + ".mlog"), std::ios::binary | std::ios::app);
            log << time << "\t10001\t" << artist << '\t' << title << "\t3:30\t" << categories << "\r\n";
        }
    }

    void useServer(int slot, const std::string& address)
    {
        const QString n = QString::number(slot);
        settings.setValue(QStringLiteral("Settings/Server") + n, QString::fromStdString(address));
        settings.setValue(QStringLiteral("Settings/ServerActive") + n, QStringLiteral("1"));
        settings.setValue(QStringLiteral("Settings/ServerTimeOut"), QStringLiteral("5"));
        settings.sync();
    }

    Outcome run(const QStringList& mode)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TRACKVANE_PROGRAM),
                      mode + QStringList{QStringLiteral("--settings-file"), settingsFile(),
                                         QStringLiteral("--program-folder"),
                                         QString::fromStdString((folder / "program").string())});
        Outcome result;
        if (!program.waitForFinished(60'000)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not finish";
            return result;
        }
        result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        result.out = program.readAllStandardOutput().toStdString();
        result.err = program.readAllStandardError().toStdString();
        return result;
    }

    QString settingsFile() const { return QString::fromStdString((folder / "station.ini").string()); }

    // No credential store answers here: passwords wait in the owner-only file beside the settings.
    void storeSecrets(const std::vector<std::pair<std::string, std::string>>& secrets)
    {
        std::string lines;
        for (const auto& [key, value] : secrets)
            lines += key + "=" + value + "\n";
        folder.write("station.secrets", lines);
        std::filesystem::permissions(folder / "station.secrets",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    // The web server takes both pages into its root folder.
    void useWebServer(const test::FtpServer& ftp)
    {
        settings.setValue(QStringLiteral("Settings/Webactivate"), QStringLiteral("True"));
        settings.setValue(QStringLiteral("Settings/WebFTP"), QStringLiteral("127.0.0.1:%1").arg(ftp.port()));
        settings.setValue(QStringLiteral("Settings/WebUserName"), QString::fromStdString(ftp.options().user));
        settings.setValue(QStringLiteral("Settings/RemotePath"), QStringLiteral("/now.htm"));
        settings.sync();
        storeSecrets({{"WebPassword", ftp.options().password}});
        folder.write("program/local.htm", "<p>" + marked("") + "</p>");
        folder.write("program/SongHistory.htm", "<ul>" + marked("") + "</ul>");
    }

    test::TempFolder folder;
    QSettings settings{settingsFile(), QSettings::IniFormat};
};

TEST_F(CommandLineModes, ADryRunPrintsTheNewestItemThenTheRecentOnesAndSendsNothing)
{
    test::ShoutcastFixture server(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(server.port()));
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");
    play("Mira Okafor", "Slow River", "MUSIC/SOUL");
    play("Station ident", "Trackvane FM", "JINGLE/ID");

    const Outcome result = run({QStringLiteral("--dry-run")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Mira Okafor - Slow River\nMira Okafor - Slow River\nNora Vale - Harbour Lights\n");
    EXPECT_NE(result.err.find("Ignoring Cuts in: "), std::string::npos) << result.err;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CommandLineModes, TheConsoleReadsUtf8WhateverTheLogsEncodingWhileLogTxtKeepsItsBytes)
{
    test::ShoutcastFixture server(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(server.port()));
    play("Caf\xE9 Tacvba", "Ingrata", "MUSIC/POP");

    const Outcome dryRun = run({QStringLiteral("--dry-run")});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.out, "Caf\xC3\xA9 Tacvba - Ingrata\nCaf\xC3\xA9 Tacvba - Ingrata\n");

    const Outcome once = run({QStringLiteral("--once")});
    EXPECT_NE(once.out.find("updated with: Caf\xC3\xA9 Tacvba - Ingrata"), std::string::npos) << once.out << once.err;
    EXPECT_NE(folder.read("program/log.txt").find("updated with: Caf\xE9 Tacvba - Ingrata"), std::string::npos);
}

TEST_F(CommandLineModes, ALogWithoutAPlayedItemPublishesNothing)
{
    test::ShoutcastFixture server(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(server.port()));
    play("Station ident", "Trackvane FM", "JINGLE/ID");
    play("", "", "MUSIC/POP");

    const Outcome dryRun = run({QStringLiteral("--dry-run")});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.out, "\n");

    const Outcome once = run({QStringLiteral("--once")});
    EXPECT_EQ(once.exitCode, 1) << once.out << once.err;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CommandLineModes, OnceUpdatesTheActiveServerAndPrintsTheLog)
{
    test::ShoutcastFixture server(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(server.port()));
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(server.song(), "Nora Vale - Harbour Lights");
    EXPECT_NE(result.out.find("Server 127.0.0.1 updated with: Nora Vale - Harbour Lights"), std::string::npos)
        << result.out;
}

// Another playout system's now-playing file as the input: one reading, published like a line of the log.
TEST_F(CommandLineModes, OnceAndTheDryRunTakeOneReadingFromAFileInput)
{
    test::ShoutcastFixture server(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(server.port()));
    folder.write("nowplaying.txt", "Caf\xC3\xA9 Tacvba - Eres\r\n");
    settings.setValue(QStringLiteral("Settings/PlayoutInput"), QStringLiteral("file"));
    settings.setValue(QStringLiteral("Settings/InputFile"), QString::fromStdString((folder / "nowplaying.txt").string()));
    settings.sync();

    const Outcome dryRun = run({QStringLiteral("--dry-run")});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.out, "Caf\xC3\xA9 Tacvba - Eres\nCaf\xC3\xA9 Tacvba - Eres\n");

    const Outcome once = run({QStringLiteral("--once")});
    EXPECT_EQ(once.exitCode, 0) << once.out << once.err;
    EXPECT_EQ(server.song(), "Caf\xC3\xA9 Tacvba - Eres");
}

TEST_F(CommandLineModes, APushInputHasNoReadingWithoutTheRunningProgram)
{
    settings.setValue(QStringLiteral("Settings/PlayoutInput"), QStringLiteral("http"));
    settings.sync();
    for (const QString& mode : {QStringLiteral("--once"), QStringLiteral("--dry-run")}) {
        const Outcome result = run({mode});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find("pushed to the running program only"), std::string::npos) << result.err;
    }
}

// The play history's plays of today as the JSON report gives them.
std::string todaysPlays(CommandLineModes& modes);

// A station running --once from cron: each line of the log is one play whatever runs see it, kept as the log
// spells it, lasting until the next; the lines no run saw are plays too, for which nothing was sent.
TEST_F(CommandLineModes, OnceFromCronKeepsEachLineOnce)
{
    settings.setValue(QStringLiteral("Settings/ProperCase"), QStringLiteral("True"));
    settings.sync();
    // Times of the day gone by (but for the first 81 seconds of a day).
    play("RTL Band", "first song", "MUSIC/POP", "00:00:00");
    play("NORA VALE", "harbour lights", "MUSIC/POP", "00:01:00");
    for (int run = 0; run < 3; ++run) {
        const Outcome once = this->run({QStringLiteral("--once")});
        EXPECT_EQ(once.exitCode, 0) << once.out << once.err;
    }
    play("Mira Okafor", "Slow River", "MUSIC/SOUL", "00:01:21");
    EXPECT_EQ(run({QStringLiteral("--once")}).exitCode, 0);

    const std::string report = todaysPlays(*this);
    for (const char* expected : {"\"duration_seconds\":60,\"artist\":\"RTL Band\",\"title\":\"first song\"",
                                 "\"published\":\"\"",
                                 "\"duration_seconds\":21,\"artist\":\"NORA VALE\",\"title\":\"harbour lights\"",
                                 "\"published\":\"Nora Vale - Harbour Lights\"",
                                 "\"published\":\"Mira Okafor - Slow River\""})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5) << "three plays:\n" << report;
}

// A play the history cannot take waits in the journal, and --once says so by its status; the next run writes it.
TEST_F(CommandLineModes, OnceFailsWhenItsPlayCannotReachTheHistory)
{
    std::filesystem::create_directories(folder / "program" / "history.sqlite");
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome blocked = run({QStringLiteral("--once")});
    EXPECT_EQ(blocked.exitCode, 1) << blocked.out << blocked.err;
    EXPECT_NE(blocked.out.find("1 plays wait in the journal for the next start."), std::string::npos) << blocked.out;

    std::filesystem::remove(folder / "program" / "history.sqlite");
    const Outcome again = run({QStringLiteral("--once")});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    const std::string report = todaysPlays(*this);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << "one play:\n" << report;
    EXPECT_FALSE(std::filesystem::exists(folder / "program" / "history-journal.jsonl"));
}

std::string todaysPlays(CommandLineModes& modes)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Outcome report = modes.run({QStringLiteral("--report"), today, today, QStringLiteral("--format"),
                                      QStringLiteral("json")});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    return report.out;
}

// An input of another system hands its song in while the dry run waits for it: with auto update on, that song
// starts no run, so nothing is published, written or kept.
TEST_F(CommandLineModes, ADryRunOnAnotherSystemsInputStartsNoRun)
{
    folder.write("now.txt", "Nora Vale - Harbour Lights\n");
    std::filesystem::create_directories(folder / "now-playing");
    settings.setValue(QStringLiteral("Settings/PlayoutInput"), QStringLiteral("file"));
    settings.setValue(QStringLiteral("Settings/InputFile"), QString::fromStdString((folder / "now.txt").string()));
    settings.setValue(QStringLiteral("Settings/NowPlayingFolder"),
                      QString::fromStdString((folder / "now-playing").string()));
    settings.sync();

    const Outcome result = run({QStringLiteral("--dry-run")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Nora Vale - Harbour Lights\nNora Vale - Harbour Lights\n");
    EXPECT_EQ(result.err.find("Attempting Update"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder / "now-playing"));
    EXPECT_EQ(todaysPlays(*this).find("Harbour Lights"), std::string::npos);
}

TEST_F(CommandLineModes, OnceAlsoUploadsTheWebPages)
{
    test::FtpServer ftp({});
    if (!ftp.unavailable().empty())
        GTEST_SKIP() << ftp.unavailable();
    useWebServer(ftp);
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ftp.stored("/now.htm"), "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
    EXPECT_EQ(ftp.stored("/SongHistory.htm"), "<ul>" + marked("<BR><BR>Nora Vale - Harbour Lights") + "</ul>\r\n");
    EXPECT_NE(result.out.find("Uploaded now.htm to 127.0.0.1 /"), std::string::npos) << result.out;
}

TEST_F(CommandLineModes, OnceFailsWhenAPageIsNotUploaded)
{
    test::FtpServer ftp({});
    if (!ftp.unavailable().empty())
        GTEST_SKIP() << ftp.unavailable();
    useWebServer(ftp);
    settings.setValue(QStringLiteral("Settings/RemotePath"), QStringLiteral("/missing/now.htm"));
    settings.sync();
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});

    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Failed when uploading: /missing/ now.htm"), std::string::npos) << result.out;
}

TEST_F(CommandLineModes, OncePublishesToEveryTargetWithEverythingTicked)
{
    test::FtpServer ftp({});
    if (!ftp.unavailable().empty())
        GTEST_SKIP() << ftp.unavailable();
    test::ShoutcastFixture stream(withDefaultPassword());
    useServer(0, "http://127.0.0.1:" + std::to_string(stream.port()));
    test::AlbumArtFixture::Options catalog;
    catalog.catalog = {{"Nora Vale", "Harbour Lights", "Harbour"}, {"Mira Okafor", "Slow River", "River"}};
    test::AlbumArtFixture albumArt(catalog);
    test::StationServiceFixture stationService;
    useWebServer(ftp);
    const QString albumArtHost = QStringLiteral("127.0.0.1:%1").arg(albumArt.port());
    settings.setValue(QStringLiteral("Settings/AmazonEnabled"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("Settings/AmazonUKHost"), albumArtHost);
    settings.setValue(QStringLiteral("Settings/AmazonUSHost"), albumArtHost);
    settings.setValue(QStringLiteral("Settings/365Host"), QStringLiteral("127.0.0.1:%1").arg(stationService.port()));
    settings.setValue(QStringLiteral("Settings/365UserName"), QStringLiteral("station"));
    settings.sync();
    storeSecrets({{"WebPassword", ftp.options().password}, {"365PassWord", "changeme"}});
    const std::string pictureLine = "<img src=\"Fantastic.jpg\"><a href=\"REPLACE_WITH_AMAZON_LINK_INFO\">buy</a>";
    folder.write("program/Uploads/pictures.htm", "<p><!--Pics-->" + pictureLine + "\r\n" + pictureLine + "<!--Pics--></p>");
    play("Mira Okafor", "Slow River", "MUSIC/SOUL");
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(stream.song(), "Nora Vale - Harbour Lights");
    EXPECT_EQ(ftp.stored("/now.htm"), "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
    EXPECT_TRUE(ftp.stored("/SongHistory.htm").has_value());
    for (const char* table : {"/ATableUS.htm", "/ATableUK.htm"}) {
        const std::string stored = ftp.stored(table).value_or("");
        EXPECT_NE(stored.find("HARBOUR.THUMBZZZ.jpg"), std::string::npos) << table;
        EXPECT_NE(stored.find("RIVER.THUMBZZZ.jpg"), std::string::npos) << table;
        EXPECT_EQ(stored, folder.read(std::string("program/Amazon") + table) + "\r\n") << table;
    }
    const std::string pictures = ftp.stored("/pictures.htm").value_or("");
    EXPECT_NE(pictures.find("HARBOUR.MZZZZZZZ.jpg"), std::string::npos) << pictures;
    EXPECT_NE(pictures.find("RIVER.MZZZZZZZ.jpg"), std::string::npos) << pictures;
    EXPECT_EQ(stationService.songsTaken(), 1);
    EXPECT_EQ(stationService.artist(), "Nora Vale");
    EXPECT_EQ(stationService.title(), "Harbour Lights");
    EXPECT_NE(result.out.find("Live365 Updated with:Nora Vale - Harbour Lights"), std::string::npos) << result.out;
}

TEST_F(CommandLineModes, OnceFailsWhenAServerIsNotUpdated)
{
    test::ShoutcastFixture server(withDefaultPassword());
    server.setBehaviour(test::ShoutcastFixture::Behaviour::Refuse);
    useServer(1, "http://127.0.0.1:" + std::to_string(server.port()));
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Server2**Upload Not Successful!**"), std::string::npos) << result.out;
}

// Nobody is there to answer a message box: its text goes to standard error
// and it takes OK.
TEST_F(CommandLineModes, MessageBoxesGoToStandardError)
{
    useServer(0, "http://no-port-here");
    play("Nora Vale", "Harbour Lights", "MUSIC/POP");

    const Outcome result = run({QStringLiteral("--once")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("The Server box should be in the format: http://servername:port"), std::string::npos)
        << result.err;
}

TEST_F(CommandLineModes, ArgumentsItCannotUseAreRefused)
{
    const Outcome result = run({QStringLiteral("--dry-run"), QStringLiteral("--once")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Usage: "), std::string::npos);

    const Outcome unknown = run({QStringLiteral("--bogus")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("Unknown option 'bogus'."), std::string::npos) << unknown.err;
}

TEST_F(CommandLineModes, TellsItsVersionAndItsOptions)
{
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("trackvane ") + TRACKVANE_VERSION + "\n");

    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--program-folder DIR"), std::string::npos) << help.out;
}

} // namespace
} // namespace tv::app
