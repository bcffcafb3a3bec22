#include "radio/encoder_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tv {
namespace {

using Kind = platform::EncoderAddress::Kind;

struct AddressCase {
    std::string name;
    std::string text;
    int baud = 9600;
    // Empty when the address is refused.
    std::vector<platform::EncoderAddress> expected;
    friend void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.name; }
};

platform::EncoderAddress network(Kind kind, std::string host, int port)
{
    platform::EncoderAddress address;
    address.kind = kind;
    address.host = std::move(host);
    address.port = port;
    return address;
}

platform::EncoderAddress local(Kind kind, std::string path, int baud = 9600)
{
    platform::EncoderAddress address;
    address.kind = kind;
    address.path = std::move(path);
    address.baud = baud;
    return address;
}

class EncoderAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(EncoderAddressTest, TakesTheSettingApart)
{
    const AddressCase& row = GetParam();
    const auto parsed = parseEncoderAddress(row.text, row.baud);
    if (row.expected.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_FALSE(std::get<std::string>(parsed).empty());
        return;
    }
    ASSERT_TRUE(std::holds_alternative<platform::EncoderAddress>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<platform::EncoderAddress>(parsed), row.expected.front());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EncoderAddressTest,
    ::testing::Values(
        AddressCase{"Tcp", "tcp://127.0.0.1:5000", 9600, {network(Kind::Tcp, "127.0.0.1", 5000)}},
        AddressCase{"UdpUpperCaseWithBlanks", "  UDP://encoder.local:4001 ", 9600,
                    {network(Kind::Udp, "encoder.local", 4001)}},
        AddressCase{"TcpIpv6InBrackets", "tcp://[::1]:7000", 9600, {network(Kind::Tcp, "::1", 7000)}},
        AddressCase{"SerialAtItsSpeed", "serial:/dev/ttyUSB0", 19200, {local(Kind::Serial, "/dev/ttyUSB0", 19200)}},
        AddressCase{"Pipe", "pipe:/run/encoder/commands", 9600, {local(Kind::Pipe, "/run/encoder/commands")}},
        AddressCase{"TcpWithoutPort", "tcp://127.0.0.1", 9600, {}},
        AddressCase{"TcpPortZero", "tcp://127.0.0.1:0", 9600, {}},
        AddressCase{"TcpPortTooHigh", "tcp://127.0.0.1:65536", 9600, {}},
        AddressCase{"TcpPortNotANumber", "tcp://127.0.0.1:50a", 9600, {}},
        AddressCase{"TcpNoHost", "udp://:5000", 9600, {}},
        AddressCase{"SerialNoDevice", "serial:", 9600, {}},
        AddressCase{"SerialNoSpeed", "serial:/dev/ttyS0", 0, {}},
        AddressCase{"PipeNoPath", "pipe:", 9600, {}},
        AddressCase{"NoScheme", "127.0.0.1:5000", 9600, {}},
        AddressCase{"Empty", "", 9600, {}},
        AddressCase{"OtherScheme", "http://127.0.0.1:5000", 9600, {}}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

} // namespace
} // namespace tv
