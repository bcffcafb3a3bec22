#include "platform/qt/qt_settings_store.h"

#include "platform/qt/qt_text.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// The value of "Value" in the file as a process that never opened it reads
// it: QSettings keeps what it read or wrote of a file by its name.
std::optional<std::string> readFresh(const test::TempFolder& folder, const std::string& file)
{
    static int copies = 0;
    const std::string copy = "fresh" + std::to_string(++copies) + ".ini";
    folder.write(copy, folder.read(file));
    return QtSettingsStore(QString::fromStdString((folder / copy).string())).read("Value");
}

const std::vector<std::string> kAwkwardValues{
    "http://77.7.777.777:8000", "  leading and trailing  ", "ID/TRACKED/DRY/COMM", "a=b;c,d \"quoted\" #hash",
    "<!-- Trackvane Insert Point -->", "line\r\nbreak", "@ByteArray(not really)", "back\\slash",
    "\xC3\x89" "cole",       // UTF-8
    "\xC9" "cole \x80\x99", // Windows-1252
    "c:\\program files\\cartwellv3b", R"({"a":"b"})", R"("x")", R"(")", R"("a" and "b")", R"(\"escaped\")",
    R"(\\server\share\)", "@", "@@at", "\n", "", " \xC9t\xE9 ", "\xC9\"\\@", "; not a comment",
    "[Settings]", "%20 %U0041"};

class SettingsRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsRoundTrip, ComesBackByteForByte)
{
    test::TempFolder folder;
    const QString file = QString::fromStdString((folder / "t.ini").string());
    QtSettingsStore(file).write("Value", GetParam());
    EXPECT_EQ(QtSettingsStore(file).read("Value"), std::optional<std::string>(GetParam()));
    EXPECT_EQ(readFresh(folder, "t.ini"), std::optional<std::string>(GetParam())) << folder.read("t.ini");
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsRoundTrip, ::testing::ValuesIn(kAwkwardValues));
INSTANTIATE_TEST_SUITE_P(ControlCharacters, SettingsRoundTrip,
                         ::testing::Values(std::string("nul\0inside", 10), std::string("\x01\x7F\x1B[0m"),
                                           std::string("\t tabbed \t")));

class QtIniValue : public ::testing::TestWithParam<std::string> {};

// Files written before the store had its own format: Qt's INI form, text as
// QString and other bytes as QByteArray. (Qt escaped control characters other
// than line ends even outside quotes, as \t or \x1; those now read as typed.)
TEST_P(QtIniValue, ReadsAsQtWroteIt)
{
    test::TempFolder folder;
    {
        QSettings qt(QString::fromStdString((folder / "qt.ini").string()), QSettings::IniFormat);
        const std::string& value = GetParam();
        if (isUtf8(value))
            qt.setValue(QStringLiteral("Settings/Value"), QString::fromStdString(value));
        else
            qt.setValue(QStringLiteral("Settings/Value"), QByteArray::fromStdString(value));
    }
    EXPECT_EQ(readFresh(folder, "qt.ini"), std::optional<std::string>(GetParam())) << folder.read("qt.ini");
}

INSTANTIATE_TEST_SUITE_P(Values, QtIniValue, ::testing::ValuesIn(kAwkwardValues));

struct TypedRow {
    const char* name;
    std::string typed; // what follows "Value=" on its line
    std::string read;
};

void PrintTo(const TypedRow& row, std::ostream* out)
{
    *out << row.name;
}

class TypedValue : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedValue, ReadsAsTheRowSays)
{
    test::TempFolder folder;
    folder.write("typed.ini", "[Settings]\nValue=" + GetParam().typed + "\nAfter=1\n");
    QtSettingsStore store(QString::fromStdString((folder / "typed.ini").string()));
    EXPECT_EQ(store.read("Value"), std::optional<std::string>(GetParam().read));
    EXPECT_EQ(store.read("After"), std::optional<std::string>("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TypedValue,
    ::testing::Values(
        TypedRow{"Commas", "https://hooks.example/now?fields=artist,title", "https://hooks.example/now?fields=artist,title"},
        TypedRow{"Semicolons", "https://hooks.example/now;x=1", "https://hooks.example/now;x=1"},
        TypedRow{"Json", R"({"artist": "{artist}", "title": "{title}"})", R"({"artist": "{artist}", "title": "{title}"})"},
        TypedRow{"JsonWithoutCommas", R"({"text":"{text}"})", R"({"text":"{text}"})"},
        TypedRow{"QuotesInside", R"(say "hi" now)", R"(say "hi" now)"},
        TypedRow{"QuotedWords", R"("a" and "b")", R"("a" and "b")"},
        TypedRow{"UnclosedQuote", R"("open)", R"("open)"},
        TypedRow{"OneQuotedText", R"("x, y")", "x, y"},
        TypedRow{"EscapedQuotes", R"(\"x\")", R"("x")"},
        TypedRow{"Backslashes", R"(c:\program files\cartwell\)", R"(c:\program files\cartwell\)"},
        TypedRow{"DoubledBackslash", R"(\\server\share)", R"(\server\share)"},
        TypedRow{"LineEnds", R"(one\ntwo\r\n)", "one\ntwo\r\n"},
        TypedRow{"EqualsSigns", "a=b==c", "a=b==c"},
        TypedRow{"Hash", "#1 hits", "#1 hits"},
        TypedRow{"AtSign", "@station", "@station"},
        TypedRow{"BlanksAround", " \t padded value \t ", "padded value"},
        TypedRow{"BlanksKeptInQuotes", "\"  padded  \"", "  padded  "},
        TypedRow{"WindowsLineEnd", "value\r", "value"},
        TypedRow{"NonAsciiUtf8", "\xC3\x89" "cole \xE2\x82\xAC", "\xC3\x89" "cole \xE2\x82\xAC"},
        TypedRow{"Windows1252", "\xC9" "cole \x80", "\xC9" "cole \x80"},
        TypedRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtSettingsStoreTest, WritesValuesAsTheyAreTyped)
{
    QtSettingsStore store(fileName());
    store.write("WebhookUrl0", "https://hooks.example/now?fields=artist,title;x=1");
    store.write("WebhookBody0", R"({"text":"{text}", "path":"c:\\x"})");
    EXPECT_EQ(folder.read("trackvane.ini"), "[Settings]\n"
                                            R"(WebhookBody0={"text":"{text}", "path":"c:\\\\x"})" "\n"
                                            "WebhookUrl0=https://hooks.example/now?fields=artist,title;x=1\n");
}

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
