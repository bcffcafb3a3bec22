#include "platform/qt/os_version.h"

#include <QOperatingSystemVersion>

namespace tv::platform::qt {

int osMajorVersion()
{
    // The check refuses systems without a notification area. Qt names the
    // version of Windows and macOS; every other desktop Qt runs on has one,
    // and its version numbers (a Linux kernel's, say) do not measure that.
    constexpr int kShellWithNotificationArea = 4;
    const int major = QOperatingSystemVersion::current().majorVersion();
    return major >= 0 ? major : kShellWithNotificationArea;
}

} // namespace tv::platform::qt
