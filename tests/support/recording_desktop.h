#pragma once

#include "platform/desktop.h"

#include <string>
#include <vector>

namespace tv::test {

class RecordingDesktop final : public platform::Desktop {
public:
    bool openDocument(const std::string& pathOrUrl) override
    {
        opened.push_back(pathOrUrl);
        return openSucceeds;
    }
    void addTrayIcon() override
    {
        trayIconShown = true;
        ++trayIconAdds;
    }
    void removeTrayIcon() override { trayIconShown = false; }
    void setTrayTip(const std::string& tip) override { trayTips.push_back(tip); }
    void setWindowIcon(const std::string& iconPath) override { windowIcons.push_back(iconPath); }
    void setBusyPointer(bool busy) override { this->busy = busy; }

    std::string trayTip() const { return trayTips.empty() ? std::string() : trayTips.back(); }
    std::string windowIcon() const { return windowIcons.empty() ? std::string() : windowIcons.back(); }

    bool openSucceeds = true;
    std::vector<std::string> opened;
    bool trayIconShown = false;
    int trayIconAdds = 0;
    std::vector<std::string> trayTips;
    std::vector<std::string> windowIcons;
    bool busy = false;
};

} // namespace tv::test
