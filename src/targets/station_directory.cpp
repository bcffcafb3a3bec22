#include "targets/station_directory.h"

#include "net/url_encoding.h"

namespace tv {
namespace {

// `text` with the key masked, should an answer echo it.
std::string withoutKey(std::string text, const std::string& key)
{
    for (const std::string& form : {key, encodeQueryValue(key)}) {
        if (form.empty())
            continue;
        for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at))
            text.replace(at, form.size(), "****");
    }
    return text;
}

} // namespace

std::string directoryPlayingUrl(const std::string& host, const DirectoryAccount& account, const SongValues& song)
{
    return "https://" + host + "/Playing.ashx?partnerId=" + encodeQueryValue(account.partnerId) +
           "&partnerKey=" + encodeQueryValue(account.partnerKey) + "&id=" + encodeQueryValue(account.stationId) +
           "&title=" + encodeQueryValue(song.title) + "&artist=" + encodeQueryValue(song.artist);
}

StationDirectory::StationDirectory(WindowContext& window, WebFetch& web) : m_window(window), m_web(web) {}

DirectoryAccount StationDirectory::account() const
{
    const Settings& settings = m_window.settings;
    return {settings.GetSetting("TuneInStationId", ""), settings.GetSetting("TuneInPartnerId", ""),
            settings.GetSetting("TuneInPartnerKey", "")};
}

void StationDirectory::send(const DirectoryAccount& account, const SongValues& song, Told told)
{
    const auto tell = [this, told, key = account.partnerKey](const std::string& failure) {
        const std::string said = withoutKey(failure, key);
        m_window.LogActivity(said.empty() ? "TuneIn took the song." : "TuneIn refused the song: " + said);
        if (told)
            told(said);
    };
    const std::string host = m_window.settings.GetSetting("TuneInHost", kDefaultHost);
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
    m_web.send(std::move(request), [tell](const platform::WebReply& reply) {
        std::string failure = failureOf(reply);
        // The directory tells a refusal in its answer as well.
        if (failure.empty() && reply.body.find("<status>") != std::string::npos &&
            reply.body.find("<status>200</status>") == std::string::npos)
            failure = "the directory answered " + reply.body.substr(0, 200);
        tell(failure);
    });
}

} // namespace tv
