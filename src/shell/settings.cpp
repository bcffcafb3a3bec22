#include "shell/settings.h"

#include <array>
#include <string_view>

namespace tv {

Settings::Settings(platform::KeyValueStore& store, platform::KeyValueStore& secrets)
    : m_store(store), m_secrets(secrets)
{
}

bool Settings::isSecretKey(const std::string& key)
{
    static constexpr std::array<std::string_view, 10> kSecretKeys{
        "Password0",   "Password1",        "Password2",       "Password3",        "WebPassword",
        "365PassWord", "TuneInPartnerKey", "HistoryPassword", "WebKeyPassphrase", "InputToken"};
    for (std::string_view secret : kSecretKeys)
        if (key == secret)
            return true;
    // The webhooks' passwords, one per slot 0 to 7.
    constexpr std::string_view kWebhookPassword = "WebhookPassword";
    return key.size() == kWebhookPassword.size() + 1 && key.starts_with(kWebhookPassword) && key.back() >= '0' &&
           key.back() <= '7';
}

bool Settings::isHiddenFromLog(const std::string& key)
{
    return isSecretKey(key) || key == "AmazonToken";
}

void Settings::tell(const std::string& key, const std::string& value) const
{
    if (m_watch && isHiddenFromLog(key))
        m_watch(key, value);
}

platform::KeyValueStore& Settings::storeFor(const std::string& key) const
{
    return isSecretKey(key) ? m_secrets : m_store;
}

std::string Settings::GetSetting(const std::string& key, const std::string& defaultValue) const
{
    std::string value = storeFor(key).read(key).value_or(defaultValue);
    tell(key, value);
    return value;
}

void Settings::SaveSetting(const std::string& key, const std::string& value)
{
    tell(key, value);
    storeFor(key).write(key, value);
}

} // namespace tv
