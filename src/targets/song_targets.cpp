#include "targets/song_targets.h"

#include "shell/text.h"

namespace tv {

SongTargets::SongTargets(MenuItem& menuItem, Settings& settings, ActivityLog& log, WindowWaits& waits,
                         const platform::Clock& clock, SongTargetsDialog& dialog, WebFetch& web)
    : directory(settings, log, web)
    , files(settings, log)
    , webhooks(settings, log, web)
    , m_settings(settings)
    , m_waits(waits)
    , m_clock(clock)
    , m_dialog(dialog)
{
    menuItem.setCaption("Song Targets and Album Art...");
    menuItem.onClick = [this] { mnuSongTargets_Click(); };
}

namespace {

std::string folded(const NowPlaying& playing)
{
    return text::toUpper(playing.song.artist + "\n" + playing.song.title);
}

} // namespace

void SongTargets::publish(const NowPlaying& playing)
{
    const std::string song = folded(playing);
    if (song == m_lastSent)
        return;
    m_lastSent = song;
    m_lastPlaying = playing;
    if (const DirectoryAccount account = directory.account(); account.complete())
        directory.send(account, playing.song);
    if (const std::string folder = files.folder(); !folder.empty())
        files.write(folder, playing);
    webhooks.publish(playing.song);
}

void SongTargets::addAlbumArt(const NowPlaying& playing)
{
    if (!playing.albumArt || m_lastPlaying.albumArt || folded(playing) != m_lastSent)
        return;
    m_lastPlaying.albumArt = playing.albumArt;
    if (const std::string folder = files.folder(); !folder.empty())
        files.write(folder, m_lastPlaying);
}

SongTargetSettings SongTargets::load() const
{
    const Settings& settings = m_settings;
    SongTargetSettings loaded;
    loaded.albumArtProvider = settings.GetSetting("AlbumArtProvider", "xml3");
    loaded.musicBrainzContact = settings.GetSetting("MusicBrainzContact", "");
    const DirectoryAccount account = directory.account();
    loaded.tuneInStationId = account.stationId;
    loaded.tuneInPartnerId = account.partnerId;
    loaded.tuneInPartnerKey = account.partnerKey;
    loaded.nowPlayingFolder = files.folder();
    for (int slot = 0; slot < Webhooks::kCount; ++slot)
        loaded.webhooks[static_cast<std::size_t>(slot)] = webhooks.load(slot);
    return loaded;
}

void SongTargets::save(const SongTargetSettings& chosen)
{
    Settings& settings = m_settings;
    settings.SaveSetting("AlbumArtProvider", chosen.albumArtProvider);
    settings.SaveSetting("MusicBrainzContact", chosen.musicBrainzContact);
    settings.SaveSetting("TuneInStationId", chosen.tuneInStationId);
    settings.SaveSetting("TuneInPartnerId", chosen.tuneInPartnerId);
    settings.SaveSetting("TuneInPartnerKey", chosen.tuneInPartnerKey);
    settings.SaveSetting("NowPlayingFolder", chosen.nowPlayingFolder);
    for (int slot = 0; slot < Webhooks::kCount; ++slot)
        webhooks.save(slot, chosen.webhooks[static_cast<std::size_t>(slot)]);
}

void SongTargets::mnuSongTargets_Click()
{
    SongTargetSettings settings = load();
    const SongTargetTest tester = [this](const SongTargetSettings& shown, SongTargetId target) {
        return test(shown, target);
    };
    if (m_dialog.edit(settings, tester))
        save(settings);
}

std::string SongTargets::test(const SongTargetSettings& settings, SongTargetId target)
{
    const std::optional<NowPlaying> playing = currentSong ? currentSong() : std::nullopt;
    if (!playing)
        return "There is no song to send: the played log gives none.";
    std::optional<std::string> failure;
    const Told told = [&failure](const std::string& said) { failure = said; };
    switch (target.kind) {
    case SongTargetKind::Directory:
        directory.send({settings.tuneInStationId, settings.tuneInPartnerId, settings.tuneInPartnerKey}, playing->song,
                       told);
        break;
    case SongTargetKind::NowPlayingFiles:
        failure = files.write(settings.nowPlayingFolder, *playing);
        break;
    case SongTargetKind::Webhook:
        if (target.webhook < 0 || target.webhook >= Webhooks::kCount)
            return "There is no such target.";
        webhooks.send(target.webhook, settings.webhooks[static_cast<std::size_t>(target.webhook)], playing->song, told);
        break;
    }
    const TimeLimit never(m_clock, INT64_MAX / 2);
    m_waits.until([&failure] { return failure.has_value(); }, 20, never);
    if (!failure)
        return "The test was stopped.";
    return failure->empty() ? "Sent: \"" + playing->song.text + "\" was taken." : "Failed: " + *failure;
}

} // namespace tv
