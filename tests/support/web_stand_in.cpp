#include "web_stand_in.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace tv::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr std::string_view kPortLine = "PORT ";

bool sameText(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    const auto found =
        std::find_if(headers.begin(), headers.end(), [&](const auto& header) { return sameText(header.first, name); });
    return found == headers.end() ? std::string() : found->second;
}

void PrintTo(const RecordedRequest& request, std::ostream* out)
{
    *out << request.scheme << ": " << request.method << ' ' << request.target;
}

WebStandIn::WebStandIn(const Options& options)
{
    std::vector<std::string> args = {"python3", TRACKVANE_WEB_STAND_IN_SCRIPT, "--port", "0", "--mode", options.mode,
                                      "--record", (m_folder / "requests.jsonl").string(), "--retry-after",
                                      std::to_string(options.retryAfter)};
    if (options.tls) {
        args.insert(args.end(), {"--cert", options.tls->certificate.string(), "--key", options.tls->key.string()});
    }
    const auto errors = m_folder / "stderr.txt";
    m_process.emplace(args, errors);
    const std::optional<std::string> line = m_process->readLine(kStartLimit);
    if (!line || !line->starts_with(kPortLine)) {
        m_process.reset();
        throw std::runtime_error("the web stand-in did not start:\n" + line.value_or("") + "\n" +
                                 m_folder.read("stderr.txt"));
    }
    m_port = std::stoi(line->substr(kPortLine.size()));
}

WebStandIn::WebStandIn() : WebStandIn(Options{}) {}

std::string WebStandIn::httpsUrl(const std::string& target) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + target;
}

std::string WebStandIn::httpUrl(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

std::vector<RecordedRequest> WebStandIn::requests() const
{
    std::vector<RecordedRequest> requests;
    std::istringstream lines(m_folder.read("requests.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const auto entry = nlohmann::json::parse(line);
        RecordedRequest& request = requests.emplace_back();
        request.scheme = entry.at("scheme").get<std::string>();
        request.method = entry.at("method").get<std::string>();
        request.target = entry.at("path").get<std::string>();
        request.headers = entry.at("headers").get<std::map<std::string, std::string>>();
        request.body = entry.at("body").get<std::string>();
    }
    return requests;
}

} // namespace tv::test
