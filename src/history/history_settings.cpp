#include "history/history_settings.h"

#include "history/play_journal.h"
#include "history/sqlite_history_store.h"
#include "shell/server_time_out.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tv::history {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// RFC 3986 2.1. A NUL would end the text libpq reads.
std::string percentDecoded(std::string_view text, const std::string& setting)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const bool whole = i + 2 < text.size();
        const int high = whole ? hexValue(text[i + 1]) : -1;
        const int low = whole ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            throw HistoryError(std::string(kDatabaseKey) + " has a broken %-escape: " + setting);
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

PostgresAddress postgresAddress(std::string_view rest, const std::string& setting)
{
    const auto bad = [&setting](const std::string& why) {
        return HistoryError(std::string(kDatabaseKey) + " " + why + ": " + setting);
    };
    std::string sslMode;
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        // libpq's own name for the one parameter it takes here.
        const std::string_view query = rest.substr(question + 1);
        constexpr std::string_view kSslMode = "sslmode=";
        static constexpr std::string_view kModes[] = {"disable", "allow", "prefer", "require", "verify-ca",
                                                      "verify-full"};
        const std::string_view mode = query.substr(std::min(query.size(), kSslMode.size()));
        if (!query.starts_with(kSslMode) || std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
            throw bad("takes no parameter but sslmode=disable, allow, prefer, require, verify-ca or verify-full");
        sslMode = mode;
        rest = rest.substr(0, question);
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size())
        throw bad("names no database (postgresql://user@host:port/name)");
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view database = rest.substr(slash + 1);
    if (database.find_first_of("/?#") != std::string_view::npos)
        throw bad("has more than a database name after the host");

    PostgresAddress address;
    std::string_view hostPort = authority;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        if (user.find(':') != std::string_view::npos)
            throw HistoryError(std::string(kDatabaseKey) + " holds a password; keep it in the secret store as " +
                               kPasswordKey + " instead");
        address.user = percentDecoded(user, setting);
        hostPort = authority.substr(at + 1);
    }
    std::string_view port;
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            throw bad("has an unclosed [");
        address.host = std::string(hostPort.substr(1, close - 1));
        const std::string_view after = hostPort.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            throw bad("has text after the host");
        port = after.empty() ? after : after.substr(1);
    } else {
        const std::size_t colon = hostPort.rfind(':');
        address.host = percentDecoded(hostPort.substr(0, colon), setting);
        port = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon + 1);
    }
    if (address.host.empty())
        throw bad("names no host");
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        if (error != std::errc() || end != port.data() + port.size() || address.port < 1 || address.port > 65535)
            throw bad("has a port that is not a number from 1 to 65535");
    }
    address.database = percentDecoded(database, setting);
    address.sslMode = sslMode;
    return address;
}

int wholeNumber(const std::string& text, int fallback)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : fallback;
}

// "ServerTimeOut", which bounds every wait on the store as it bounds every wait on a server.
int storeTimeoutSeconds(const Settings& settings)
{
    constexpr int kDefault = ServerTimeOut::kDefaultSeconds;
    const int seconds = wholeNumber(settings.GetSetting("ServerTimeOut", std::to_string(kDefault)), kDefault);
    return seconds > 0 ? seconds : kDefault;
}

} // namespace

std::variant<std::filesystem::path, PostgresAddress> historyDatabase(const std::string& setting,
                                                                      const std::filesystem::path& programFolder)
{
    for (const std::string_view scheme : {"postgresql://", "postgres://"})
        if (setting.starts_with(scheme))
            return postgresAddress(std::string_view(setting).substr(scheme.size()), setting);
    if (setting.empty())
        return programFolder / kDefaultFile;
    return programFolder / std::filesystem::path(setting);
}

std::vector<std::filesystem::path> historyFiles(const Settings& settings, const std::filesystem::path& programFolder)
{
    std::vector<std::filesystem::path> files{programFolder / PlayJournal::kFileName};
    const auto database = historyDatabase(settings.GetSetting(kDatabaseKey, ""), programFolder);
    if (const auto* file = std::get_if<std::filesystem::path>(&database))
        files.push_back(*file);
    return files;
}

std::unique_ptr<HistoryStore> openHistoryStore(const Settings& settings, const std::filesystem::path& programFolder)
{
    const std::string station = settings.GetSetting(kStationKey, "");
    auto database = historyDatabase(settings.GetSetting(kDatabaseKey, ""), programFolder);
    const int timeoutSeconds = storeTimeoutSeconds(settings);
    if (auto* address = std::get_if<PostgresAddress>(&database))
        return std::make_unique<PostgresHistoryStore>(*address, settings.GetSetting(kPasswordKey, ""), station,
                                                      timeoutSeconds, settings.GetSetting("ExtraCaFile", ""));
    return std::make_unique<SqliteHistoryStore>(std::get<std::filesystem::path>(database), station,
                                                timeoutSeconds * 1000);
}

ReportService reportService(const Settings& settings)
{
    return {settings.GetSetting(kStationKey, ""), settings.GetSetting(kTransmissionCategoryKey, "")};
}

int historyDays(const Settings& settings)
{
    return std::max(0, wholeNumber(settings.GetSetting(kDaysKey, "0"), 0));
}

} // namespace tv::history
