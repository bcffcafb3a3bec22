#pragma once

#include "platform/key_value_store.h"

#include <functional>
#include <string>

namespace tv {

// The settings store as the program addresses it: text values by key, the
// reader supplying the default. Passwords go to the secret store instead,
// under the same keys, so they never land in the settings file.
class Settings final {
public:
    Settings(platform::KeyValueStore& store, platform::KeyValueStore& secrets);

    std::string GetSetting(const std::string& key, const std::string& defaultValue) const;
    void SaveSetting(const std::string& key, const std::string& value);

    static bool isSecretKey(const std::string& key);
    // The secrets, and the album-art token, which stays in the settings file:
    // values the log must never show.
    static bool isHiddenFromLog(const std::string& key);

    using SecretWatch = std::function<void(const std::string& key, const std::string& value)>;
    // Told every value hidden from the log as it is read or saved, so the log
    // holds each secret before any line could carry it.
    void watchSecrets(SecretWatch watch) { m_watch = std::move(watch); }

private:
    platform::KeyValueStore& storeFor(const std::string& key) const;
    void tell(const std::string& key, const std::string& value) const;

    platform::KeyValueStore& m_store;
    platform::KeyValueStore& m_secrets;
    SecretWatch m_watch;
};

// Defaults the implementer chose where the stored values leave them open.
namespace defaults {
inline constexpr const char* kMakerAddress = "www.quillfen.example";
inline constexpr const char* kNoActivityText = "Trackvane from www.quillfen.example";
// Never resolves, so credentials typed before the host is set go nowhere.
inline constexpr const char* kWebFtpHost = "ftp.your-web-host.invalid";
inline constexpr const char* kServerPassword = "pass";
inline constexpr const char* kServerAddress = "http://77.7.777.777:8000";
inline constexpr const char* kMarkerTag = "<!-- Trackvane Insert Point -->";
inline constexpr const char* kRemotePath = "/VevuVazaro.htm";
inline constexpr const char* kWebUserName = "User Name Goes Here";
inline constexpr const char* kCategoriesToReject = "ID/TRACKED/DRY/COMM/IRNWRAP/NEWS/QUILLFEN/QUILLFENFULL";
} // namespace defaults

} // namespace tv
