#include "playlog/played_item.h"

#include "shell/text.h"

namespace tv {
namespace {

// Fields 2 and 3 and the last field of a TAB separated line, as views.
struct Fields {
    std::string_view artist;
    std::string_view title;
    std::string_view last;
};

Fields fieldsOf(std::string_view line)
{
    Fields fields;
    std::size_t start = 0;
    for (int index = 0; index <= 3; ++index) {
        const std::size_t tab = line.find('\t', start);
        const std::string_view field = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (index == 2)
            fields.artist = field;
        else if (index == 3)
            fields.title = field;
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    const std::size_t lastTab = line.rfind('\t');
    fields.last = lastTab == std::string_view::npos ? line : line.substr(lastTab + 1);
    return fields;
}

void appendWithoutCr(std::string& out, std::string_view field)
{
    for (std::size_t start = 0; start < field.size();) {
        const std::size_t cr = field.find('\r', start);
        out.append(field.substr(start, cr == std::string_view::npos ? cr : cr - start));
        if (cr == std::string_view::npos)
            break;
        start = cr + 1;
    }
}

} // namespace

bool CategoryPath::any(const std::function<bool(std::string_view name)>& visit) const
{
    if (m_none)
        return visit(kNoCategory);
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = m_split ? m_path.find('/', start) : std::string_view::npos;
        const std::string_view piece = m_path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!m_dropCr || piece.find('\r') == std::string_view::npos) {
            if (visit(piece))
                return true;
        } else {
            std::string clean;
            appendWithoutCr(clean, piece);
            if (visit(clean))
                return true;
        }
        if (slash == std::string_view::npos)
            return false;
        start = slash + 1;
    }
}

std::vector<std::string> CategoryPath::names() const
{
    std::vector<std::string> out;
    any([&out](std::string_view name) {
        out.emplace_back(name);
        return false;
    });
    return out;
}

bool PlayedItem::namesNothing() const
{
    const char* blanks = dropsCr ? " \r" : " ";
    return Artist.find_first_not_of(blanks) == std::string_view::npos &&
           Title.find_first_not_of(blanks) == std::string_view::npos;
}

std::string PlayedItem::text() const
{
    std::string out;
    out.reserve(Artist.size() + 3 + Title.size());
    if (dropsCr) {
        appendWithoutCr(out, Artist);
        out.append(" - ");
        appendWithoutCr(out, Title);
    } else {
        out.append(Artist).append(" - ").append(Title);
    }
    return out;
}

PlayedItem readNewestItem(std::string_view line)
{
    Fields fields = fieldsOf(line);
    if (!fields.last.empty() && fields.last.back() == '\r') {
        // A title or artist that is the last field loses the CR too.
        if (fields.title.data() == fields.last.data())
            fields.title.remove_suffix(1);
        if (fields.artist.data() == fields.last.data())
            fields.artist.remove_suffix(1);
        fields.last.remove_suffix(1);
    }

    PlayedItem item;
    if (fields.last.find('/') != std::string_view::npos)
        item.Categories = CategoryPath(fields.last, true, false);
    item.Artist = text::trimmedView(fields.artist);
    item.Title = text::trimmedView(fields.title);
    return item;
}

std::optional<ClockTime> readLineTime(std::string_view line)
{
    const std::string_view field = text::trimmedView(line.substr(0, line.find('\t')));
    int parts[3] = {0, 0, 0};
    int count = 0;
    int digits = 0;
    for (const char c : field) {
        if (c == ':' && digits > 0 && count < 2) {
            ++count;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 2) {
            parts[count] = parts[count] * 10 + (c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || digits == 0 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return ClockTime{parts[0], parts[1], parts[2]};
}

std::optional<PlayedItem> readHistoryItem(std::string_view line)
{
    if (line.find('\t') == std::string_view::npos)
        return std::nullopt;
    const Fields fields = fieldsOf(line);

    PlayedItem item;
    if (fields.last.find('/') != std::string_view::npos)
        item.Categories = CategoryPath(fields.last, true, true);
    else if (fields.last.find_first_not_of('\r') != std::string_view::npos)
        item.Categories = CategoryPath(fields.last, false, true);
    item.Artist = fields.artist;
    item.Title = fields.title;
    item.dropsCr = true;
    return item;
}

} // namespace tv
