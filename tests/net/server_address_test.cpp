#include "net/server_address.h"
#include "shell/failure.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

struct AddressRow {
    std::string address;
    bool usable;
    std::string host;
    std::string portText;
};

void PrintTo(const AddressRow& row, std::ostream* out)
{
    *out << '"' << row.address << '"';
}

class ServerAddressTable : public ::testing::TestWithParam<AddressRow> {};

TEST_P(ServerAddressTable, SplitsHostAndPortOrRefuses)
{
    const AddressRow& row = GetParam();
    const std::optional<ServerAddress> address = parseServerAddress(row.address);
    ASSERT_EQ(address.has_value(), row.usable);
    if (!row.usable)
        return;
    EXPECT_EQ(address->host, row.host);
    EXPECT_EQ(address->portText, row.portText);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTable,
    ::testing::Values(AddressRow{"http://127.0.0.5:8000", true, "127.0.0.5", "8000"},
                      AddressRow{"HTTP://host:8000", true, "host", "8000"},
                      AddressRow{"  http://host:8000  ", true, "host", "8000"},
                      AddressRow{"http://host:", true, "host", ""}, AddressRow{"http://host:0", true, "host", "0"},
                      AddressRow{"http://host:99999", true, "host", "99999"},
                      AddressRow{"http://host:8000/x", true, "host", "8000/x"},
                      AddressRow{"http://host:8000:9000", true, "host", "8000"},
                      AddressRow{"http://my host:8000", true, "my host", "8000"},
                      AddressRow{"http://:8000", true, "", "8000"}, AddressRow{"http://host", false, "", ""},
                      AddressRow{"http://", false, "", ""}, AddressRow{"host:8000", false, "", ""},
                      AddressRow{"", false, "", ""},
                      AddressRow{"http://a://b:8000", false, "", ""}, // the part before the second "://"
                      AddressRow{"http://a:1://b", true, "a", "1"}));

struct PortRow {
    std::string text;
    std::int32_t port; // 0: refused
};

void PrintTo(const PortRow& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class PortTable : public ::testing::TestWithParam<PortRow> {};

TEST_P(PortTable, TakesWholeNumbersFromOneTo65535)
{
    const PortRow& row = GetParam();
    if (row.port != 0) {
        EXPECT_EQ(toPort(row.text), row.port);
        return;
    }
    try {
        toPort(row.text);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "The port must be a whole number from 1 to 65535");
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortTable,
                         ::testing::Values(PortRow{"8000", 8000}, PortRow{"65000", 65000}, PortRow{"65535", 65535},
                                           PortRow{"1", 1}, PortRow{" 80 ", 80}, PortRow{"8000.5", 8000},
                                           PortRow{"0", 0}, PortRow{"-1", 0}, PortRow{"65536", 0},
                                           PortRow{"99999", 0}, PortRow{"", 0}, PortRow{"8000/", 0},
                                           PortRow{"8000/x", 0}, PortRow{"x", 0},
                                           PortRow{"99999999999999999999", 0}));

} // namespace
} // namespace tv
