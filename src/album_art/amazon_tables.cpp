#include "album_art/amazon_tables.h"

#include "album_art/album_art_pages.h"
#include "shell/failure.h"
#include "shell/files.h"
#include "shell/skip_failure.h"

#include <system_error>

namespace tv {
namespace {

bool makeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

} // namespace

AmazonTables::AmazonTables(const AlbumArtTabControls& tab, ActivityLog& log, platform::Dialogs& dialogs,
                           const ProgramFolder& folder, AmazonLookup& lookup, PicturePages& picturePages)
    : m_tab(tab)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_folder(folder)
    , m_lookup(lookup)
    , m_picturePages(picturePages)
{
}

std::filesystem::path AmazonTables::tablePage(bool forUK) const
{
    return m_folder.file(forUK ? "Amazon/ATableUK.htm" : "Amazon/ATableUS.htm");
}

void AmazonTables::CreateAmazonTable(const std::vector<std::string>& colHistory, bool ForUK,
                                     const std::string& TableTitle)
{
    if (!m_tab.chkAmazonEnable.ticked())
        return;
    std::string page = amazonTableHead(TableTitle);
    if (!ForUK)
        LargePicURLs.clear();
    m_lookup.AmazonLookups.clear();
    const bool larger = m_tab.chkAmazonLarge.ticked();

    for (const std::string& item : colHistory) {
        skipOnFailure([&] {
            const std::optional<SongNames> song = splitRecentItem(item);
            cAmazonInfo found;
            bool hasPicture = false;
            if (song && !song->artist.empty()) {
                found.ImageURL = m_lookup.GetAmazonInfo(song->artist, song->title, ForUK, found.ClickLinkInfo,
                                                        found.BiggerImageURL, found.BiggestImageURL);
                hasPicture = !found.ImageURL.empty();
                if (hasPicture && !ForUK)
                    LargePicURLs.push_back(found.BiggestImageURL);
            }
            page += amazonTableRow(song, hasPicture ? &found : nullptr, larger);
        });
    }
    page += amazonTableEnd();

    skipOnFailure([&] { writeTable(ForUK, page); });
    skipOnFailure([this] { writeLargePicturePages(); });
    skipOnFailure([this] { m_picturePages.DoUpdatesInFolder(); });
}

void AmazonTables::askAboutFolder(const std::string& prompt)
{
    m_dialogs.message({prompt, "Check Security Permissions.", platform::Buttons::Ok, platform::Icon::Question});
}

void AmazonTables::writeTable(bool forUK, const std::string& page)
{
    if (!makeFolder(m_folder.file("Amazon")))
        askAboutFolder("Why am I unable to create a directory called Amazon?");
    const std::filesystem::path target = tablePage(forUK);
    try {
        saveFileAtomically(target, page);
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to write " + target.string() + ": " + failure.description());
        return;
    }
    m_log.LogActivity(forUK ? "UK Amazon Table Updated." : "US Amazon Table Updated.");
}

void AmazonTables::writeLargePicturePages()
{
    const std::filesystem::path folder = m_folder.file("Amazon/TracksPicsLarge");
    std::error_code missing;
    if (std::filesystem::exists(folder, missing))
        skipOnFailure([&folder] { RemoveFolderTree(folder); });
    if (!makeFolder(folder))
        askAboutFolder("Why am I unable to create a directory called Amazon\\TracksPicsLarge ?");
    int n = 0;
    for (const std::string& url : LargePicURLs) {
        ++n;
        // A picture that cannot go into a page uses up its number, as an empty one does.
        if (!isPageUrl(url))
            continue;
        skipOnFailure(
            [&] { saveFileAtomically(folder / ("Pics" + std::to_string(n) + ".htm"), largePicturePage(url)); });
    }
}

} // namespace tv
