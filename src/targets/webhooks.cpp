#include "targets/webhooks.h"

#include "net/url_encoding.h"
#include "shell/numbers.h"

namespace tv {
namespace {

std::string key(const char* name, int slot)
{
    return name + std::to_string(slot);
}

} // namespace

Webhooks::Webhooks(Settings& settings, ActivityLog& log, WebFetch& web) : m_settings(settings), m_log(log), m_web(web)
{
}

WebhookSettings Webhooks::load(int slot) const
{
    const Settings& settings = m_settings;
    WebhookSettings webhook;
    webhook.on = settings.GetSetting(key("WebhookOn", slot), "False") == "True";
    webhook.url = settings.GetSetting(key("WebhookUrl", slot), "");
    webhook.method = settings.GetSetting(key("WebhookMethod", slot), "GET");
    webhook.body = settings.GetSetting(key("WebhookBody", slot), "");
    webhook.bodyType = settings.GetSetting(key("WebhookBodyType", slot), "json");
    webhook.user = settings.GetSetting(key("WebhookUser", slot), "");
    webhook.password = settings.GetSetting(key("WebhookPassword", slot), "");
    return webhook;
}

void Webhooks::save(int slot, const WebhookSettings& webhook)
{
    Settings& settings = m_settings;
    settings.SaveSetting(key("WebhookOn", slot), numbers::boolText(webhook.on));
    settings.SaveSetting(key("WebhookUrl", slot), webhook.url);
    settings.SaveSetting(key("WebhookMethod", slot), webhook.method);
    settings.SaveSetting(key("WebhookBody", slot), webhook.body);
    settings.SaveSetting(key("WebhookBodyType", slot), webhook.bodyType);
    settings.SaveSetting(key("WebhookUser", slot), webhook.user);
    settings.SaveSetting(key("WebhookPassword", slot), webhook.password);
}

Webhooks::Built Webhooks::buildRequest(const WebhookSettings& webhook, const SongValues& song)
{
    Built built;
    const Expansion url = expandTemplate(webhook.url, song, Escaping::Query);
    if (!url.error.empty())
        return {{}, "its address holds " + url.error};
    if (!isWebUrl(url.result))
        return {{}, "only http and https addresses without blanks, braces or line ends are sent to"};
    if (webhook.user.find(':') != std::string::npos)
        return {{}, "A user name holding \":\" cannot log in"};
    built.request.url = url.result;
    built.request.user = webhook.user;
    built.request.password = webhook.password;
    if (webhook.method == "GET")
        return built;
    if (webhook.method != "POST")
        return {{}, "its method is neither GET nor POST"};
    const bool form = webhook.bodyType == "form";
    const Expansion body = expandTemplate(webhook.body, song, form ? Escaping::Form : Escaping::Json);
    if (!body.error.empty())
        return {{}, "its body holds " + body.error};
    built.request.method = "POST";
    built.request.body = body.result;
    built.request.headers.emplace_back(
        "Content-Type", form ? "application/x-www-form-urlencoded" : "application/json; charset=utf-8");
    return built;
}

void Webhooks::publish(const SongValues& song)
{
    for (int slot = 0; slot < kCount; ++slot) {
        const WebhookSettings webhook = load(slot);
        if (webhook.on && !webhook.url.empty())
            send(slot, webhook, song);
    }
}

void Webhooks::send(int slot, const WebhookSettings& webhook, const SongValues& song, Told told)
{
    const std::string name = "Webhook " + std::to_string(slot + 1);
    const auto tell = [this, name, told](const std::string& failure) {
        m_log.LogActivity(failure.empty() ? name + " took the song." : name + " failed: " + failure);
        if (told)
            told(failure);
    };
    Built built = buildRequest(webhook, song);
    if (!built.error.empty()) {
        tell(built.error);
        return;
    }
    m_web.send(std::move(built.request), [tell](const platform::WebReply& reply) { tell(failureOf(reply)); });
}

} // namespace tv
