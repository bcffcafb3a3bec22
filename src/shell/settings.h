#pragma once

#include "platform/key_value_store.h"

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

private:
    platform::KeyValueStore& storeFor(const std::string& key) const;

    platform::KeyValueStore& m_store;
    platform::KeyValueStore& m_secrets;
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
