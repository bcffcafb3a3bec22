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

TEST_F(QtSettingsStoreTest, HandWrittenValuesReadAsTyped)
{
    folder.write("trackvane.ini", "[Settings]\n"
                                  "NoActivity=More music soon, stay tuned\n"
                                  "WebhookBody0=\"{\\\"artist\\\": \\\"{artist}\\\", \\\"title\\\": \\\"{title}\\\"}\"\n");
    QtSettingsStore store(fileName());
    EXPECT_EQ(store.read("NoActivity"), std::optional<std::string>("More music soon, stay tuned"));
    EXPECT_EQ(store.read("WebhookBody0"), std::optional<std::string>(R"({"artist": "{artist}", "title": "{title}"})"));
}

TEST_F(QtSettingsStoreTest, ADamagedFileGivesWhatItCanAndTakesNewSettings)
{
    folder.write("trackvane.ini", std::string("[Settings]\nInterval=15\n\x01\x02[[[\n=\n[\nkey\xff=\"open\n") +
                                      std::string(1000, '\0') + "\n[Settings]\nPrepend=Now: \n");
    QtSettingsStore store(fileName());
    EXPECT_EQ(store.read("Interval"), std::optional<std::string>("15"));
    EXPECT_EQ(store.read("WebFTP"), std::nullopt);

    store.write("AutoUpdate", "1");
    EXPECT_EQ(QtSettingsStore(fileName()).read("AutoUpdate"), std::optional<std::string>("1"));
    EXPECT_EQ(QtSettingsStore(fileName()).read("Interval"), std::optional<std::string>("15"));
}

TEST_F(QtSettingsStoreTest, AFileThatCannotBeWrittenIsToldOnceAndTheValuesStayForThisRun)
{
    folder.write("not-a-folder", "x"); // the settings file's folder is a file: nothing can create it
    QtSettingsStore store(QString::fromStdString((folder / "not-a-folder" / "trackvane.ini").string()));
    store.write("Interval", "15");
    std::vector<std::string> told;
    store.setFailureNotice([&told](const std::string& notice) { told.push_back(notice); });
    store.write("Interval", "20");

    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("The settings cannot be saved to "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("not-a-folder"), std::string::npos) << told[0];
    EXPECT_EQ(store.read("Interval"), std::optional<std::string>("20"));
}

} // namespace
} // namespace tv::platform::qt
