#include "platform/qt/qt_settings_store.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

class QtSettingsStoreTest : public ::testing::Test {
protected:
    QString fileName() const { return QString::fromStdString((folder / "trackvane.ini").string()); }

    test::TempFolder folder;
};

TEST_F(QtSettingsStoreTest, AMissingKeyIsNotAnEmptyOne)
{
    QtSettingsStore store(fileName());
    EXPECT_EQ(store.read("WebFTP"), std::nullopt);

    store.write("Prepend", "");
    EXPECT_EQ(store.read("Prepend"), std::optional<std::string>(""));
    EXPECT_EQ(QtSettingsStore(fileName()).read("Prepend"), std::optional<std::string>(""));
}

TEST_F(QtSettingsStoreTest, EveryWriteIsOnDiskBeforeItReturns)
{
    QtSettingsStore store(fileName());
    store.write("Interval", "15");

    // Another reader of the file sees it while the writer is still open.
    QSettings reader(fileName(), QSettings::IniFormat);
    EXPECT_EQ(reader.value("Settings/Interval").toString(), QStringLiteral("15"));
    EXPECT_NE(folder.read("trackvane.ini").find("[Settings]"), std::string::npos);

    store.write("Interval", "20");
    reader.sync();
    EXPECT_EQ(reader.value("Settings/Interval").toString(), QStringLiteral("20"));
}

class SettingsRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsRoundTrip, ComesBackByteForByte)
{
    test::TempFolder folder;
    const QString file = QString::fromStdString((folder / "t.ini").string());
    QtSettingsStore(file).write("Value", GetParam());
    EXPECT_EQ(QtSettingsStore(file).read("Value"), std::optional<std::string>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsRoundTrip,
    ::testing::Values(std::string("http://77.7.777.777:8000"), std::string("  leading and trailing  "),
                      std::string("ID/TRACKED/DRY/COMM"), std::string("a=b;c,d \"quoted\" #hash"),
                      std::string("<!-- Trackvane Insert Point -->"), std::string("line\r\nbreak"),
                      std::string("@ByteArray(not really)"), std::string("back\\slash"),
                      std::string("\xC3\x89" "cole"),       // UTF-8
                      std::string("\xC9" "cole \x80\x99"), // Windows-1252
                      std::string("c:\\program files\\cartwellv3b")));

} // namespace
} // namespace tv::platform::qt
