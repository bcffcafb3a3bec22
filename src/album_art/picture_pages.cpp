#include "album_art/picture_pages.h"

#include "album_art/picture_template.h"
#include "shell/failure.h"
#include "shell/files.h"
#include "shell/text.h"

#include <system_error>
#include <variant>

namespace tv {
namespace {

bool isTemplateName(const std::filesystem::path& path)
{
    const std::string name = path.string();
    return (name.size() >= 4 && text::equalsIgnoreCase(name.substr(name.size() - 4), "html")) ||
           (name.size() >= 3 && text::equalsIgnoreCase(name.substr(name.size() - 3), "htm"));
}

std::string faultMessage(TemplateFault fault, const std::string& name)
{
    switch (fault) {
    case TemplateFault::NoMarker:
        return "No <!--Pics--> found in: " + name;
    case TemplateFault::OneMarker:
        return "Cant find at least two <!--Pics--> in: " + name;
    case TemplateFault::NotTwoMarkers:
        return "Need EXACTLY TWO <!--Pics--> in: " + name;
    case TemplateFault::NoLineBreak:
        return "No NEWLINES to split!";
    }
    return {};
}

Failure failureOf(const std::filesystem::filesystem_error& error)
{
    return {error.code().value(), error.code().message()};
}

} // namespace

PicturePages::PicturePages(ActivityLog& log, platform::Dialogs& dialogs, const ProgramFolder& folder,
                           const AmazonLookup& lookup, WebUploads& webServer)
    : m_log(log)
    , m_dialogs(dialogs)
    , m_folder(folder)
    , m_lookup(lookup)
    , m_webServer(webServer)
{
}

void PicturePages::DoUpdatesInFolder()
{
    const std::filesystem::path folder = m_folder.file("Uploads");
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing))
        return;
    try {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
            std::error_code unreadable;
            // Only files directly in the folder are templates; a link to one counts.
            if (entry.is_regular_file(unreadable) && isTemplateName(entry.path()))
                UpdateImages(entry.path());
        }
    } catch (const std::filesystem::filesystem_error& error) {
        const Failure failure = failureOf(error);
        m_dialogs.message(
            {"Error in DoUpdatesInFolder!\r\n" + std::to_string(failure.number()) + " " + failure.description()});
    }
}

bool PicturePages::UpdateImages(const std::filesystem::path& templatePath)
{
    const std::string name = templatePath.filename().string();
    try {
        const std::variant<std::string, TemplateFault> page =
            fillPictureTemplate(GetFileText(templatePath), m_lookup.AmazonLookups);
        if (const TemplateFault* fault = std::get_if<TemplateFault>(&page)) {
            m_log.LogActivity(faultMessage(*fault, name));
            return false;
        }
        const std::filesystem::path output = m_folder.file("temp.html");
        saveFileAtomically(output, std::get<std::string>(page));
        if (m_webServer.open())
            m_webServer.upload(output, name);
        return true;
    } catch (const Failure& failure) {
        m_dialogs.message({"UpdateImages\r\n" + std::to_string(failure.number()) + " " + failure.description()});
        return false;
    }
}

void RemoveFolderTree(const std::filesystem::path& folder)
{
    try {
        // remove_all takes a link away as a link: what it points to stays.
        std::filesystem::remove_all(folder);
    } catch (const std::filesystem::filesystem_error& error) {
        throw failureOf(error);
    }
}

} // namespace tv
