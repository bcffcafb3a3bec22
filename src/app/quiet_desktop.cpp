#include "app/quiet_desktop.h"

#include "platform/qt/os_version.h"

namespace tv::app {

int QuietDesktop::osMajorVersion() const
{
    return platform::qt::osMajorVersion();
}

} // namespace tv::app
