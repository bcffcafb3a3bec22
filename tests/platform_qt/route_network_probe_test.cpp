/*
 * Checks how route tables in the kernel's text layout are searched for a default route, and how
 * RouteNetworkProbe turns that search into a connection state. defaultRouteIpv4 and
 * defaultRouteIpv6 are called directly on table text taken from parameter rows. Each row gives the
 * expected interface name, or nullopt when no default route should be found. The fixture then
 * writes tables into a temporary folder and builds a probe from two file paths, so connectedState
 * reads real files, and a name that was never written stands for a table that cannot be read.
 */
#include "platform/qt/route_network_probe.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

// The column header line of the IPv4 table. Rows prepend it so that their routes parse as the
// second and later lines; the HeaderOnly row shows that a header alone gives no route.
const std::string kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT          \n";

// One parameter row, shared by the IPv4 and IPv6 suites. name becomes the case name through the
// generator lambda, table is the whole file text, and route is the interface expected or nullopt.
struct RouteTable {
    const char* name;
    std::string table;
    std::optional<std::string> route;
};

class Ipv4Routes : public ::testing::TestWithParam<RouteTable> {};

TEST_P(Ipv4Routes, FindTheDefaultRoute)
{
    EXPECT_EQ(defaultRouteIpv4(GetParam().table), GetParam().route);
}

// DefaultRouteDown differs from GatewayUp only in its Flags column, which is why it gives nullopt.
// The Garbage row mixes a line without tabs, blank lines and a two-field line, and must give
// nullopt without failing.
INSTANTIATE_TEST_SUITE_P(
    Tables, Ipv4Routes,
    ::testing::Values(
        RouteTable{"GatewayUp",
                   kHeader + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                             "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                   "eth0"},
        RouteTable{"SecondLine", kHeader + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                           "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
                   "wlan0"},
        RouteTable{"OnlyTheLocalNetwork", kHeader + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                   std::nullopt},
        RouteTable{"DefaultRouteDown", kHeader + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
                   std::nullopt},
        RouteTable{"DefaultRouteRejects", kHeader + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
                   std::nullopt},
        RouteTable{"HeaderOnly", kHeader, std::nullopt}, RouteTable{"Empty", "", std::nullopt},
        RouteTable{"Garbage", kHeader + "eth0 zz\n\n\t\t\nppp0\t00000000\n", std::nullopt},
        // A destination of zero with a mask is a route to one network, not the default.
        RouteTable{"ZeroNetworkWithMask", kHeader + "eth0\t00000000\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Thirty-two hex zeros fill a whole 128-bit address column of the IPv6 table, whether destination,
// source or next hop.
const std::string kZero(32, '0');

class Ipv6Routes : public ::testing::TestWithParam<RouteTable> {};

TEST_P(Ipv6Routes, FindTheDefaultRoute)
{
    EXPECT_EQ(defaultRouteIpv6(GetParam().table), GetParam().route);
}

// In the Gateway row, only the second line has an all-zero destination and prefix length, and that
// line's interface is the one expected. NoDefault has the same layout but a non-zero destination.
INSTANTIATE_TEST_SUITE_P(
    Tables, Ipv6Routes,
    ::testing::Values(
        RouteTable{"Gateway",
                   "fe800000000000000000000000000000 40 " + kZero + " 00 " + kZero + " 00000100 00000001 00000000 00000001 eth0\n" +
                       kZero + " 00 " + kZero + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003 eth0\n",
                   "eth0"},
        // The kernel's unreachable route on lo is no way out.
        RouteTable{"UnreachableOnly",
                   kZero + " 00 " + kZero + " 00 " + kZero + " ffffffff 00000001 00000000 00200200 lo\n", std::nullopt},
        RouteTable{"NoDefault",
                   "fd000000000000000000000000000000 40 " + kZero + " 00 " + kZero + " 00000100 00000001 00000000 00000001 eth0\n",
                   std::nullopt},
        RouteTable{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// flags and name start at values that no result uses, 99 and "stale", so each EXPECT on them shows
// that connectedState overwrote them.
class RouteNetworkProbeTest : public ::testing::Test {
protected:
    RouteNetworkProbe probe(const char* ipv4, const char* ipv6) const { return {folder / ipv4, folder / ipv6}; }

    test::TempFolder folder;
    std::uint32_t flags = 99;
    std::string name = "stale";
};

TEST_F(RouteNetworkProbeTest, ADefaultRouteIsAConfiguredLan)
{
    folder.write("route", kHeader + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    EXPECT_TRUE(probe("route", "missing").connectedState(flags, name));
    // A usable IPv4 default route sets both bits.
    EXPECT_EQ(flags, ConnectionLan | ConnectionConfigured);
    EXPECT_EQ(name, "eth0");
}

TEST_F(RouteNetworkProbeTest, AnIpv6DefaultRouteCountsToo)
{
    // The IPv4 table is header only, so the interface name can only come from the IPv6 file.
    folder.write("route", kHeader);
    folder.write("ipv6_route", kZero + " 00 " + kZero + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003 eth1\n");
    EXPECT_TRUE(probe("route", "ipv6_route").connectedState(flags, name));
    EXPECT_EQ(name, "eth1");
}

TEST_F(RouteNetworkProbeTest, NoDefaultRouteIsOffLine)
{
    folder.write("route", kHeader + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n");
    EXPECT_FALSE(probe("route", "missing").connectedState(flags, name));
    // Offline clears both outputs rather than leaving the stale values in place.
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(name, "");
}

TEST_F(RouteNetworkProbeTest, TablesThatCannotBeReadCountAsConnected)
{
    // Neither file exists, yet the call reports connected with flags 0, so an unreadable table is
    // never taken for an offline state.
    EXPECT_TRUE(probe("missing", "missing too").connectedState(flags, name));
    EXPECT_EQ(flags, 0u);
}

} // namespace
} // namespace tv::platform::qt
