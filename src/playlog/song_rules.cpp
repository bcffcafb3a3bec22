#include "playlog/song_rules.h"

#include "shell/charsets.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/text.h"

#include <string>

namespace tv {
namespace {

constexpr const char* kCategoriesKey = "CatListToReject";
constexpr const char* kIllegalCharacter = "\xC2\xAC"; // "¬" in UTF-8

// The operator types names in UTF-8 while the playout system may write its
// log in Windows-1252: both are compared as UTF-8.
std::string categoryKey(std::string_view name)
{
    return text::toUpper(charsets::toUtf8(text::trim(name)));
}

} // namespace

SongRules::SongRules(SongRuleMenu& menu, Settings& settings, platform::Dialogs& dialogs)
    : m_menu(menu)
    , m_settings(settings)
    , m_dialogs(dialogs)
{
    menu.mnuCats.onClick = [this] { mnuCats_Click(); };
    menu.mnuSongHistCount.onClick = [this] { mnuSongHistCount_Click(); };
    menu.mnuProperCase.onClick = [this] { mnuProperCase_Click(); };
    menu.mnuPrepend.onClick = [this] { mnuPrepend_Click(); };
}

void SongRules::replaceRejected(const std::string& list)
{
    m_rejected.clear();
    const auto add = [this](std::string_view name) {
        // An empty piece ("NEWS/") names no category; it must not reject
        // every item whose category path has an empty piece.
        std::string key = categoryKey(name);
        if (!key.empty())
            m_rejected.insert(std::move(key));
    };
    if (list.find('/') != std::string::npos) {
        for (const std::string& piece : text::split(list, "/"))
            add(piece);
    } else {
        add(list);
    }
}

std::string SongRules::LoadCategories()
{
    const std::string list = m_settings.GetSetting(kCategoriesKey, defaults::kCategoriesToReject);
    replaceRejected(list);

    std::string normalised;
    if (list.find('/') != std::string::npos) {
        // Only the first name is upper-cased; the rest stay as written.
        for (const std::string& piece : text::split(list, "/")) {
            const std::string name = text::trim(piece);
            if (normalised.empty())
                normalised = text::toUpper(name);
            else
                normalised += "/" + name;
        }
    } else {
        normalised = list;
    }
    m_settings.SaveSetting(kCategoriesKey, normalised);
    return normalised;
}

bool SongRules::isRejected(std::string_view category) const
{
    // A blank name is never rejected; a path of many empty pieces costs no copies.
    if (category.find_first_not_of(' ') == std::string_view::npos)
        return false;
    return m_rejected.count(categoryKey(category)) != 0;
}

void SongRules::setProperCase(bool on)
{
    m_properCase = on;
    m_settings.SaveSetting("ProperCase", numbers::boolText(on));
    m_menu.mnuProperCase.setChecked(on);
}

std::string SongRules::PrependText() const
{
    return m_settings.GetSetting("Prepend", "");
}

void SongRules::setPrependText(const std::string& text)
{
    m_settings.SaveSetting("Prepend", text);
}

std::int16_t SongRules::SongHistoryCount() const
{
    return numbers::toInt16(m_settings.GetSetting("SongHistoryCount", "20"));
}

void SongRules::setSongHistoryCount(std::int16_t count)
{
    m_settings.SaveSetting("SongHistoryCount", std::to_string(count));
}

std::string SongRules::shape(std::string text) const
{
    shapeInPlace(text);
    return text;
}

void SongRules::shapeInPlace(std::span<char> text) const
{
    if (m_properCase)
        text::properCaseInPlace(text);
}

void SongRules::mnuCats_Click()
{
    try {
        const std::string current = LoadCategories();
        const std::string answer =
            text::toUpper(m_dialogs.input("Please enter the categories to IGNORE \r\n\r\nSeparated by a forward slash",
                                          "Enter Categories To Ignore", current));
        if (answer.empty())
            return;
        // Both byte forms of the character are refused: the UTF-8 pair and
        // the single Windows-1252 byte.
        if (charsets::toUtf8(answer).find(kIllegalCharacter) != std::string::npos) {
            m_dialogs.message(
                {std::string("Illegal character '") + kIllegalCharacter + "'", "", platform::Buttons::Ok});
            return;
        }
        m_settings.SaveSetting(kCategoriesKey, answer);
        replaceRejected(answer);
    } catch (const std::exception& error) {
        const auto* failure = dynamic_cast<const Failure*>(&error);
        const std::string title =
            failure ? std::to_string(failure->number()) + " " + failure->description() : error.what();
        m_dialogs.message({"There was an error!", title, platform::Buttons::Ok, platform::Icon::Critical});
    }
}

void SongRules::mnuSongHistCount_Click()
{
    std::string current;
    try {
        current = std::to_string(SongHistoryCount());
    } catch (const Failure&) {
        // A stored count that is no number is offered as it stands, to be corrected.
        current = m_settings.GetSetting("SongHistoryCount", "20");
    }
    const std::string answer =
        m_dialogs.input("How many items do you wish to scan the log for the song history page?\r\n"
                        "Bear in mind that, depending on the categories you have chosen to reject,\r\n"
                        "Some cuts will not be shown in the songhistory.",
                        "Song History Scan Amount", current);
    const std::optional<double> count = numbers::parseNumber(answer);
    if (count && *count > 0 && *count <= 100)
        setSongHistoryCount(numbers::toInt16(answer));
}

void SongRules::mnuProperCase_Click()
{
    setProperCase(!m_menu.mnuProperCase.checked());
}

void SongRules::mnuPrepend_Click()
{
    setPrependText(m_dialogs.input("Enter text to prepend to 'artist - title'.", "Prepend Text", PrependText()));
}

} // namespace tv
