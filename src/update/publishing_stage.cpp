#include "update/publishing_stage.h"

#include "shell/charsets.h"
#include "shell/paths.h"
#include "shell/skip_failure.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tv {

namespace {

constexpr const char* kTableTitle = "Playing Now and Recently:";

} // namespace

PublishingStage::PublishingStage(const WebTabControls& web, const AlbumArtTabControls& albumArt, Settings& settings,
                                 ActivityLog& log, const platform::Clock& clock, Parts parts)
    : m_web(web)
    , m_albumArt(albumArt)
    , m_settings(settings)
    , m_log(log)
    , m_clock(clock)
    , m_parts(parts)
{
}

void PublishingStage::publishAtOnce(const RunPublished& run)
{
    if (const std::optional<NowPlaying> playing = nowPlaying(run)) {
        m_parts.targets.publish(*playing);
        for (const auto& [target, failure] : m_parts.rds.show(playing->song, !run.custom))
            outcome.tell(run.run, target, failure.empty(), failure);
        if (const std::optional<std::string> failure = m_parts.dabLabel.show(playing->song, !run.custom))
            outcome.tell(run.run, DabLabel::kTarget, failure->empty(), *failure);
    }
}

void PublishingStage::afterServers(const RunPublished& run)
{
    // A step that fails is reported by itself; the next one still runs. A newer run waiting ends the stage: its
    // own stage does every step again, and the connection, kept for it, is closed there.
    const std::vector<std::function<void()>> steps{
        [&] { buildAlbumArtTables(run.recentItems); },
        [&] { lookUpTheSong(run); },
        [this] { openFtpConnection(); },
        [&] { publishWebPages(run); },
        [this] { uploadAlbumArtTables(); },
        [this] { closeFtpConnection(); },
        [&] { updateStationService(run); },
        [&] { addAlbumArtToNowPlaying(run); },
    };
    for (const std::function<void()>& step : steps) {
        if (m_parts.runner.newerRunWaits())
            return;
        skipOnFailure(step);
    }
}

void PublishingStage::buildAlbumArtTables(const std::vector<std::string>& recentItems)
{
    m_parts.lookup.beginRun();
    skipOnFailure([&] { m_parts.tables.CreateAmazonTable(recentItems, false, kTableTitle); });
    skipOnFailure([&] { m_parts.tables.CreateAmazonTable(recentItems, true, kTableTitle); });
}

void PublishingStage::openFtpConnection()
{
    if (!m_web.chkWebActivate.ticked() && !m_albumArt.chkAmazonEnable.ticked())
        return;
    if (m_parts.webServer.keptOrOpened())
        return;
    const std::string& why = m_parts.webServer.whyNotOpen();
    m_log.LogActivity("No " + m_parts.webServer.protocolName() + " data will be sent. No Connection" +
                      (why.empty() ? "." : ": " + why + "."));
}

void PublishingStage::publishWebPages(const RunPublished& run)
{
    const std::vector<std::string>& recentItems = run.recentItems;
    if (!m_web.chkWebActivate.ticked())
        return;
    std::string notStored;
    const auto upload = [this, &notStored](const std::filesystem::path& page) {
        if (!m_parts.webServer.upload(page, ""))
            notStored += (notStored.empty() ? "not stored: " : ", ") + page.filename().string();
    };
    m_parts.pages.UpdateLocalHtml({}, nullptr);
    upload(m_parts.pages.localPage());
    std::error_code error;
    if (std::filesystem::exists(m_parts.pages.historyPage(), error)) {
        m_parts.pages.UpdateLocalHtml(m_parts.pages.historyPage(), &recentItems);
        upload(m_parts.pages.historyPage());
    }
    tellOutcome(run, "Web pages", notStored.empty(), notStored);
}

void PublishingStage::uploadAlbumArtTables()
{
    if (!m_albumArt.chkAmazonEnable.ticked())
        return;
    m_parts.webServer.upload(m_parts.tables.tablePage(true), "");
    m_parts.webServer.upload(m_parts.tables.tablePage(false), "");
}

void PublishingStage::closeFtpConnection()
{
    if (!m_web.chkFTPKeepAlive.ticked())
        m_parts.webServer.close();
}

void PublishingStage::updateStationService(const RunPublished& run)
{
    Live365& live365 = m_parts.live365;
    if (live365.Live365UserName.empty() || live365.Live365Password.empty())
        return;
    const bool taken = live365.Live365Update(run.text);
    tellOutcome(run, "Station service", taken, taken ? "" : "the service did not take the song");
}

void PublishingStage::tellOutcome(const RunPublished& run, const std::string& target, bool published,
                                  const std::string& detail)
{
    outcome.tell(run.run, target, published, detail);
}

void PublishingStage::lookUpTheSong(const RunPublished& run)
{
    if (!m_albumArt.chkAmazonEnable.ticked() || !run.song)
        return;
    if (const std::optional<cAmazonInfo> found = m_parts.lookup.infoOf(*run.song, true); found && !found->facts.empty())
        albumFactsFound.tell(run.run, found->facts);
}

} // namespace tv

namespace tv {
namespace {

std::string isoLocalTime(const platform::LocalDateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace

std::optional<NowPlaying> PublishingStage::nowPlaying(const RunPublished& run) const
{
    if (!run.song)
        return std::nullopt;
    const Song& song = *run.song;
    NowPlaying playing;
    playing.song = {charsets::toUtf8(song.artist), charsets::toUtf8(song.title), charsets::toUtf8(run.text)};
    playing.started = isoLocalTime(m_clock.localNow());
    for (const std::string& item : run.recentItems)
        playing.recent.push_back(charsets::toUtf8(item));
    // The album art of the song, when a lookup found it.
    if (const std::optional<cAmazonInfo> found = m_parts.lookup.infoOf(song, false); found && !found->ImageURL.empty())
        playing.albumArt =
            AlbumArtValues{charsets::toUtf8(found->ImageURL), charsets::toUtf8(found->BiggerImageURL),
                           charsets::toUtf8(found->BiggestImageURL), charsets::toUtf8(found->ClickLinkInfo)};
    return playing;
}

// The song went out before its album art was looked up; the files, which
// are read again and again, take the art once the table build found it.
void PublishingStage::addAlbumArtToNowPlaying(const RunPublished& run)
{
    if (const std::optional<NowPlaying> playing = nowPlaying(run); playing && playing->albumArt)
        m_parts.targets.addAlbumArt(*playing);
}

} // namespace tv
