#pragma once

#include "shell/menu_bar_controls.h"
#include "shell/settings.h"
#include "platform/dialogs.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>

namespace tv {

// The operator's rules for what is published and how it reads: the rejected
// categories, proper case, the prepend text and the history length.
class SongRules final {
public:
    SongRules(SongRuleMenu& menu, Settings& settings, platform::Dialogs& dialogs);

    // Rebuilds RejectedCategories from "CatListToReject", stores and returns the normalised list.
    std::string LoadCategories();
    // Whether a category name (trimmed, case ignored) is rejected.
    bool isRejected(std::string_view category) const;
    // The rejected names, trimmed, upper-cased and in UTF-8.
    const std::set<std::string>& RejectedCategories() const { return m_rejected; }

    bool ProperCase() const { return m_properCase; }
    void setProperCase(bool on);
    std::string PrependText() const;
    void setPrependText(const std::string& text);
    std::int16_t SongHistoryCount() const; // may throw tv::Failure
    void setSongHistoryCount(std::int16_t count);

    // The proper-case rule when ProperCase is on, else the text unchanged.
    std::string shape(std::string text) const;
    void shapeInPlace(std::span<char> text) const;

    void mnuCats_Click();
    void mnuSongHistCount_Click();
    void mnuProperCase_Click();
    void mnuPrepend_Click();

private:
    // Replaces the rejected names with those of a "/" separated list.
    void replaceRejected(const std::string& list);

    SongRuleMenu& m_menu;
    Settings& m_settings;
    platform::Dialogs& m_dialogs;
    std::set<std::string> m_rejected;
    bool m_properCase = false;
};

} // namespace tv
