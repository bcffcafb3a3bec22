/*
 * Starts a private dbus-daemon from a generated config, then a Python script that connects to that
 * bus, so that tests can set DBUS_SESSION_BUS_ADDRESS to a bus where the Secret Service name is
 * owned but never answered. The daemon must start first, because the address it prints is the
 * script's only argument. Each start waits at most kStartLimit for one line and otherwise throws
 * with that process's log.
 */
#include "silent_secret_service.h"

#include <chrono>
#include <stdexcept>

namespace tv::test {
namespace {

// Bounds each readLine, so a child that hangs fails the constructor instead of stalling the test
// run.
constexpr auto kStartLimit = std::chrono::seconds(10);

// Nothing activated on demand: no real keyring may answer in the stand-in's place.
std::string busConfig(const std::filesystem::path& socket)
{
    // The config has no servicedir entry, so the daemon has nothing it can activate. The open
    // policy lets the script own any name and lets anyone send to it.
    return "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + socket.string() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

} // namespace

SilentSecretService::SilentSecretService()
{
    m_folder.write("bus.conf", busConfig(m_folder / "bus"));
    m_bus = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + (m_folder / "bus.conf").string(), "--nofork",
                                 "--print-address=1"},
        m_folder / "bus.log");
    // --print-address=1 makes the daemon write its address to stdout, where it is read as the
    // first line. A missing or empty line means the bus did not come up.
    const auto address = m_bus->readLine(kStartLimit);
    if (!address || address->empty())
        throw std::runtime_error("the private session bus did not start: " + m_folder.read("bus.log"));
    m_address = *address;

    m_standIn = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", TRACKVANE_SILENT_SECRET_SERVICE_SCRIPT, m_address},
        m_folder / "stand-in.log");
    // Anything but the exact line "ready", including a timeout, counts as a failed start.
    if (m_standIn->readLine(kStartLimit) != "ready")
        throw std::runtime_error("the silent Secret Service did not start: " + m_folder.read("stand-in.log"));
}

} // namespace tv::test
