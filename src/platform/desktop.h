#pragma once

#include <string>

namespace tv::platform {

// What the program asks of the desktop it runs on.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a document or URL with its default program; false on failure.
    virtual bool openDocument(const std::string& pathOrUrl) = 0;
    virtual void addTrayIcon() = 0;
    virtual void removeTrayIcon() = 0;
    virtual void setTrayTip(const std::string& tip) = 0;
    // A path to an .ico file; the window and tray take it.
    virtual void setWindowIcon(const std::string& iconPath) = 0;
    virtual void setBusyPointer(bool busy) = 0;
};

} // namespace tv::platform
