#include "album_art/amazon_lookup.h"

#include "shell/text.h"

#include <algorithm>

namespace tv {
namespace {

// The service's memory name tells the shops apart where their answers differ.
std::string rememberedKey(const std::string& memoryName, const std::string& artist, const std::string& title)
{
    return memoryName + '\n' + text::toUpper(artist) + '\n' + text::toUpper(title);
}

} // namespace

AmazonLookup::AmazonLookup(const AlbumArtUses& uses, HttpClient& http)
    : m_settings(uses.settings)
    , m_log(uses.log)
    , m_clock(uses.clock)
    , m_providers(uses, http)
{
}

void AmazonLookup::noteNoAnswer()
{
    // A dead service would otherwise cost a time-out for every song of every table.
    if (!m_failedThisRun)
        m_log.LogActivity("The album-art service did not answer: no more album-art lookups in this update.");
    m_failedThisRun = true;
}

std::string AmazonLookup::GetAmazonInfo(const std::string& artist, const std::string& title, bool forUK,
                                        std::string& ClickLinkInfo, std::string& BiggerImageURL,
                                        std::string& BiggestImageURL)
{
    ClickLinkInfo.clear();
    BiggerImageURL.clear();
    BiggestImageURL.clear();
    const std::optional<cAmazonInfo> info = find(artist, title, forUK, true);
    if (!info)
        return {};
    ClickLinkInfo = info->ClickLinkInfo;
    BiggerImageURL = info->BiggerImageURL;
    BiggestImageURL = info->BiggestImageURL;
    AmazonLookups.push_back(*info);
    return info->ImageURL;
}

std::optional<cAmazonInfo> AmazonLookup::infoOf(const Song& song, bool ask)
{
    return find(song.artist, song.title, true, ask);
}

std::optional<cAmazonInfo> AmazonLookup::find(const std::string& artist, const std::string& title, bool forUK,
                                              bool ask)
{
    if (artist.empty())
        return std::nullopt;
    AlbumArtService& service = m_providers.named(m_settings.GetSetting("AlbumArtProvider", "xml3"));
    const Shop shop = forUK ? Shop::UK : Shop::US;
    const std::string key = rememberedKey(service.memoryName(shop), artist, title);
    if (const auto known = m_remembered.find(key);
        known != m_remembered.end() && m_clock.monotonicMs() - known->second.atMs <= kRememberMs)
        return known->second.info;
    if (!ask || m_failedThisRun)
        return std::nullopt;
    cAmazonInfo info;
    const SearchOutcome outcome = service.find(artist, title, shop, info);
    if (outcome == SearchOutcome::NotAsked)
        return std::nullopt;
    if (outcome == SearchOutcome::NoAnswer)
        noteNoAnswer();
    info.ArtistTitle = artist + " - " + title;
    if (outcome == SearchOutcome::Answered)
        remember(key, info);
    return info;
}

void AmazonLookup::remember(const std::string& key, const cAmazonInfo& info)
{
    const std::int64_t now = m_clock.monotonicMs();
    std::erase_if(m_remembered, [now](const auto& entry) { return now - entry.second.atMs > kRememberMs; });
    if (m_remembered.size() >= kMostRemembered) {
        const auto oldest = std::min_element(m_remembered.begin(), m_remembered.end(), [](const auto& a, const auto& b) {
            return a.second.atMs < b.second.atMs;
        });
        m_remembered.erase(oldest);
    }
    m_remembered[key] = {info, now};
}

} // namespace tv
