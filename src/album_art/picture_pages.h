#pragma once

#include "album_art/amazon_lookup.h"
#include "shell/activity_log.h"
#include "platform/dialogs.h"
#include "shell/program_folder.h"
#include "web/web_uploads.h"

#include <filesystem>

namespace tv {

// The operator's own pages of album pictures: each template in the program
// folder's "Uploads" gets the pictures and links of the songs just looked up
// and is uploaded under its own name.
class PicturePages final {
public:
    PicturePages(ActivityLog& log, platform::Dialogs& dialogs, const ProgramFolder& folder, const AmazonLookup& lookup,
                 WebUploads& webServer);

    void DoUpdatesInFolder();
    // True when the page was written and its upload tried; false for a
    // template that breaks a rule or cannot be read or written.
    bool UpdateImages(const std::filesystem::path& templatePath);

private:
    ActivityLog& m_log;
    platform::Dialogs& m_dialogs;
    const ProgramFolder& m_folder;
    const AmazonLookup& m_lookup;
    WebUploads& m_webServer;
};

// Deletes a folder with everything in it. A symbolic link inside is removed
// itself and never followed. Throws tv::Failure at the first failure.
void RemoveFolderTree(const std::filesystem::path& folder);

} // namespace tv
