#pragma once

#include <QSettings>

namespace tv::platform::qt {

// The settings file's format, registered with QSettings once: INI text whose
// values read back as they were typed (see settings_file.cpp).
QSettings::Format settingsFileFormat();

} // namespace tv::platform::qt
