#pragma once

#include "targets/webhooks.h"

#include <array>
#include <functional>
#include <string>

namespace tv {

// Where each new song goes besides the streaming servers, and where album art
// comes from, as the song targets dialog shows and edits them.
struct SongTargetSettings {
    std::string albumArtProvider = "xml3"; // "xml3", "itunes" or "musicbrainz"
    std::string musicBrainzContact;
    std::string tuneInStationId;
    std::string tuneInPartnerId;
    std::string tuneInPartnerKey; // a secret: shown masked
    std::string nowPlayingFolder;
    std::array<WebhookSettings, Webhooks::kCount> webhooks;
    friend bool operator==(const SongTargetSettings&, const SongTargetSettings&) = default;
};

// The targets a "Test" button sends to: the directory, the files, a webhook.
enum class SongTargetKind { Directory, NowPlayingFiles, Webhook };
struct SongTargetId {
    SongTargetKind kind = SongTargetKind::Directory;
    int webhook = 0; // 0 to Webhooks::kCount - 1
};
// Sends the current song to one target as the dialog's values describe it;
// the outcome as a sentence for the dialog.
using SongTargetTest = std::function<std::string(const SongTargetSettings& settings, SongTargetId target)>;

} // namespace tv
