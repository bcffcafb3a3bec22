#include "playlog/played_item.h"

#include "shell/text.h"

namespace tv {
namespace {

std::string fieldOrEmpty(const std::vector<std::string>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

} // namespace

PlayedItem readNewestItem(std::string_view line)
{
    std::vector<std::string> fields = text::split(line, "\t");
    if (fields.empty())
        fields.emplace_back();
    std::string& last = fields.back();
    if (!last.empty() && last.back() == '\r')
        last.pop_back();

    PlayedItem item;
    item.Categories = last.find('/') != std::string::npos ? text::split(last, "/")
                                                          : std::vector<std::string>{kNoCategory};
    item.Artist = text::trim(fieldOrEmpty(fields, 2));
    item.Title = text::trim(fieldOrEmpty(fields, 3));
    return item;
}

std::optional<PlayedItem> readHistoryItem(std::string_view line)
{
    const std::string clean = text::removeAll(line, "\r");
    if (clean.find('\t') == std::string::npos)
        return std::nullopt;
    const std::vector<std::string> fields = text::split(clean, "\t");
    const std::string& last = fields.back();

    PlayedItem item;
    if (last.find('/') != std::string::npos)
        item.Categories = text::split(last, "/");
    else
        item.Categories = {last.empty() ? std::string(kNoCategory) : last};
    item.Artist = fieldOrEmpty(fields, 2);
    item.Title = fieldOrEmpty(fields, 3);
    return item;
}

} // namespace tv
