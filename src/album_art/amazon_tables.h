#pragma once

#include "album_art/amazon_lookup.h"
#include "album_art/picture_pages.h"
#include "shell/album_art_tab_controls.h"
#include "shell/activity_log.h"
#include "platform/dialogs.h"
#include "shell/program_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tv {

// The album-art table pages: one row per recent song with its artist, title
// and album picture linking to the album's page, for the US shop
// ("Amazon/ATableUS.htm") and the UK shop ("Amazon/ATableUK.htm"); the US
// build also writes a page per large picture. Each build ends with the
// picture pages.
class AmazonTables final {
public:
    AmazonTables(const AlbumArtTabControls& tab, ActivityLog& log, platform::Dialogs& dialogs,
                 const ProgramFolder& folder, AmazonLookup& lookup, PicturePages& picturePages);

    void CreateAmazonTable(const std::vector<std::string>& colHistory, bool ForUK, const std::string& TableTitle = {});

    std::filesystem::path tablePage(bool forUK) const;

    // The large pictures of the last US build, one per song that had a picture.
    std::vector<std::string> LargePicURLs;

private:
    void writeTable(bool forUK, const std::string& page);
    void writeLargePicturePages();
    void askAboutFolder(const std::string& prompt);

    const AlbumArtTabControls& m_tab;
    ActivityLog& m_log;
    platform::Dialogs& m_dialogs;
    const ProgramFolder& m_folder;
    AmazonLookup& m_lookup;
    PicturePages& m_picturePages;
};

} // namespace tv
