#include "update_cycle.h"

#include "percent_decoding.h"
#include "played_log.h"

namespace tv::test {

UpdateCycle::UpdateCycle(platform::LocalDateTime start)
    : platform(start)
    , mainWindow(platform.services, platform.windowDialogs, folder.path())
    , parts(mainWindow.parts())
    , window(parts.window)
    , rules(parts.rules)
    , reader(parts.reader)
    , servers(parts.servers)
    , runner(parts.runner)
    , scheduler(parts.scheduler)
    , manual(parts.manual)
    , logged(window.log)
{
    platform.settings.values["CartwellPath"] = (folder.path() / "cartwell").string();
    std::filesystem::create_directories(folder.path() / "cartwell" / "logs");
    for (int i = 0; i < kServerCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        platform.settings.values["Server" + std::to_string(i)] = "http://" + std::string(kHost) + ":" +
                                                                 std::to_string(kFirstPort + i);
        platform.secrets.values["Password" + std::to_string(i)] = "pw";
        platform.network.listen(kHost, kFirstPort + i, streams[slot]);
    }
    mainWindow.Initialise();
    mainWindow.loadAndSchedule();
    // Neither update mode runs until a test picks one: Auto off, and the interval timer with it.
    window.ui.chkAuto.setTicked(false);
    // What the start-up wrote is not the test's.
    logged.clear();
    logged.onLine([this](const std::string&) { lineTimes.push_back(platform.clock.monotonicMs()); });
}

std::filesystem::path UpdateCycle::logPath(int day) const
{
    if (day == 0)
        day = platform.clock.localNow().day;
    return folder.path() / "cartwell" / "logs" / (std::to_string(day) + ".mlog");
}

void UpdateCycle::appendItem(const std::string& artist, const std::string& title, const std::string& categories,
                             int day)
{
    appendToLog(logPath(day), playedLogLine(artist, title, categories));
}

bool UpdateCycle::run(const std::string& customText, int serverIndex)
{
    const bool published = runner.UpdateRun(customText, serverIndex);
    runner.waitForStages();
    return runner.waitForServers() && published;
}

void UpdateCycle::activate(int i)
{
    window.ui.chkServer[static_cast<std::size_t>(i)].setValue(1);
}

std::string UpdateCycle::statusPage(const std::string& song)
{
    return "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n"
           "<html><body><table><tr><td>Server Status: </td><td><b>Server is currently up and public.</b></td></tr>"
           "<tr><td>Stream Status: </td><td><b>Stream is up at 128 kbps with 3 of 32 listeners (3 unique)</b></td></tr>"
           "<tr><td>Listener Peak: </td><td><B>5</B></td></tr>"
           "<tr><td>Current Song: </td><td><B>" +
           song + "</B></td></tr></table></body></html>";
}

void UpdateCycle::expectPublish(int i, const std::string& song, int delayMs)
{
    ScriptedPeer& peer = streams[static_cast<std::size_t>(i)];
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer,
                           {"HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n<html>OK</html>"}, true, delayMs});
    peer.answer(statusPage(song));
}

std::vector<std::string> UpdateCycle::songsSentTo(int i) const
{
    static const std::string kSong = "&mode=updinfo&song=";
    std::vector<std::string> songs;
    for (const std::string& request : streams[static_cast<std::size_t>(i)].requests) {
        const std::size_t at = request.find(kSong);
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + kSong.size();
        const std::size_t end = request.find(' ', start);
        songs.push_back(percentDecode(request.substr(start, end - start)));
    }
    return songs;
}

std::size_t UpdateCycle::publishCount() const
{
    std::size_t count = 0;
    for (int i = 0; i < kServerCount; ++i)
        count += songsSentTo(i).size();
    return count;
}

} // namespace tv::test
