#pragma once

#include "child_process.h"
#include "temp_folder.h"

#include <memory>
#include <string>

namespace tv::test {

// A credential store that is there but never answers: a private session bus
// on which a stand-in (silent_secret_service.py) owns the Secret Service's
// name and reads nothing. Throws when it cannot start.
class SilentSecretService final {
public:
    SilentSecretService();

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& busAddress() const { return m_address; }

private:
    TempFolder m_folder;
    std::unique_ptr<ChildProcess> m_bus;
    std::unique_ptr<ChildProcess> m_standIn;
    std::string m_address;
};

} // namespace tv::test
