#include "targets/station_directory.h"

#include "net/url_encoding.h"
#include "shell/secret_mask.h"

namespace tv {

std::string directoryPlayingUrl(const std::string& host, const DirectoryAccount& account, const SongValues& song)
{
    return "https://" + host + "/Playing.ashx?partnerId=" + encodeQueryValue(account.partnerId) +
           "&partnerKey=" + encodeQueryValue(account.partnerKey) + "&id=" + encodeQueryValue(account.stationId) +
           "&title=" + encodeQueryValue(song.title) + "&artist=" + encodeQueryValue(song.artist);
}

StationDirectory::StationDirectory(Settings& settings, ActivityLog& log, WebFetch& web)
    : m_settings(settings)
    , m_log(log)
    , m_web(web)
{
}

DirectoryAccount StationDirectory::account() const
{
    const Settings& settings = m_settings;
    return {settings.GetSetting("TuneInStationId", ""), settings.GetSetting("TuneInPartnerId", ""),
            settings.GetSetting("TuneInPartnerKey", "")};
}

void StationDirectory::send(const DirectoryAccount& account, const SongValues& song, Told told)
{
    // The key may be one just typed and not saved, so not yet held by the log.
    const auto withoutKey = [key = account.partnerKey](std::string_view text) { return maskSecrets(text, {key}); };
    const auto tell = [this, told, withoutKey](const std::string& failure) {
        const std::string said = m_log.secrets().masked(withoutKey(failure));
        m_log.LogActivity(said.empty() ? "TuneIn took the song." : "TuneIn refused the song: " + said);
        if (told)
            told(said);
    };
    const std::string host = m_settings.GetSetting("TuneInHost", kDefaultHost);
    if (!isServiceHost(host)) {
        tell("the setting TuneInHost holds no host name");
        return;
    }
    if (!account.complete()) {
        tell("the station id, the partner id and the partner key must all be set");
        return;
    }
    platform::WebRequest request;
    request.url = directoryPlayingUrl(host, account, song);
    m_web.send(std::move(request), [this, tell, withoutKey](const platform::WebReply& reply) {
        std::string failure = failureOf(reply);
        // The directory tells a refusal in its answer as well.
        if (failure.empty() && reply.body.find("<status>") != std::string::npos &&
            reply.body.find("<status>200</status>") == std::string::npos)
            failure = "the directory answered " + m_log.secrets().quoted(withoutKey(reply.body), 200);
        tell(failure);
    });
}

} // namespace tv
