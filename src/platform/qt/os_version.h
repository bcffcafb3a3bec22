#pragma once

namespace tv::platform::qt {

// The operating system's major version as the start-up check reads it.
int osMajorVersion();

} // namespace tv::platform::qt
