#include "platform/qt/qt_settings_store.h"

#include "platform/qt/qt_text.h"

#include "modal_driver.h"
#include "small_file_system.h"
#include "temp_folder.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// A copy of `file` under a name this process never opened: QSettings keeps
// what it read or wrote of a file by its name.
QString freshCopy(const test::TempFolder& folder, const std::string& file)
{
    static int copies = 0;
    const std::string copy = "fresh" + std::to_string(++copies) + ".ini";
    folder.write(copy, folder.read(file));
    return QString::fromStdString((folder / copy).string());
}

// The value of "Value" in the file as a process that never opened it reads it.
std::optional<std::string> readFresh(const test::TempFolder& folder, const std::string& file)
{
    return QtSettingsStore(freshCopy(folder, file)).read("Value");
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

// Files in Qt's INI form: text as QString and other bytes as QByteArray. (Qt
// escapes control characters other than line ends even outside quotes, as \t
// or \x1; outside quotes those read as typed.)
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
        TypedRow{"AtSignWithQuotesAndBackslashes", R"(@KPRB "The Vane" C:\data\x41)", R"(@KPRB "The Vane" C:\data\x41)"},
        TypedRow{"LoneAtSign", "@", "@"},
        TypedRow{"AtSignAndParentheses", R"(@KPRB (live) \n)", "@KPRB (live) \n"},
        TypedRow{"AtSignAndUnknownForm", R"(@Station(K\x41))", R"(@Station(K\x41))"},
        TypedRow{"QtDoubledAtSign", "@@x", "@x"},
        TypedRow{"BlanksAround", " \t padded value \t ", "padded value"},
        TypedRow{"BlanksKeptInQuotes", "\"  padded  \"", "  padded  "},
        TypedRow{"WindowsLineEnd", "value\r", "value"},
        TypedRow{"NonAsciiUtf8", "\xC3\x89" "cole \xE2\x82\xAC", "\xC3\x89" "cole \xE2\x82\xAC"},
        TypedRow{"Windows1252", "\xC9" "cole \x80", "\xC9" "cole \x80"},
        TypedRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The value of "Value" in the file as QSettings reads it.
std::optional<std::string> qtReads(const test::TempFolder& folder, const std::string& file)
{
    const QVariant value = QSettings(freshCopy(folder, file), QSettings::IniFormat).value("Settings/Value");
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toStdString();
}

struct QtFormRow {
    const char* name;
    QVariant written; // what QSettings writes as "Value", when `typed` is empty
    std::string typed;
};

void PrintTo(const QtFormRow& row, std::ostream* out)
{
    *out << row.name;
}

class QtFormValue : public ::testing::TestWithParam<QtFormRow> {};

// Qt's own "@" forms read as QSettings reads them, whoever wrote them.
TEST_P(QtFormValue, ReadsAsQtReadsIt)
{
    test::TempFolder folder;
    const QString file = QString::fromStdString((folder / "forms.ini").string());
    if (GetParam().typed.empty())
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Settings/Value"), GetParam().written);
    else
        folder.write("forms.ini", "[Settings]\nValue=" + GetParam().typed + "\n");
    EXPECT_EQ(readFresh(folder, "forms.ini"), qtReads(folder, "forms.ini")) << folder.read("forms.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QtFormValue,
    ::testing::Values(QtFormRow{"Rect", QRect(1, 2, 3, 4), {}}, QtFormRow{"Size", QSize(640, 480), {}},
                      QtFormRow{"Point", QPoint(-5, 7), {}},
                      QtFormRow{"DateTime", QDateTime(QDate(2026, 12, 12), QTime(21, 5, 3)), {}},
                      QtFormRow{"Date", QDate(2026, 12, 12), {}}, QtFormRow{"Time", QTime(21, 5, 3), {}},
                      QtFormRow{"Invalid", QVariant(), {}},
                      QtFormRow{"BytesWithNul", QByteArray("a\0b\x01", 4), {}},
                      QtFormRow{"TypedVariant", {}, R"(@Variant(\0\0\0\x7f\0\0\0\x5QRect\0))"},
                      QtFormRow{"TypedRect", {}, "@Rect(10 20 30 40)"},
                      QtFormRow{"TypedRectShort", {}, "@Rect(10 20)"},
                      QtFormRow{"TypedSize", {}, "@Size(1 2)"},
                      QtFormRow{"TypedInvalid", {}, "@Invalid()"},
                      QtFormRow{"TypedString", {}, R"(@String(K\x41))"},
                      QtFormRow{"TypedBytes", {}, R"(@ByteArray(\x41\x42))"},
                      QtFormRow{"TypedDoubledAt", {}, R"(@@K\\x)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings file as an operator keeps it: comments, blank lines, other
// groups, keys outside [Settings], spacing, quoted and Qt's own values.
const std::string kHandKeptFile = "\xEF\xBB\xBF; Trackvane settings, kept by hand\n"
                                  "# the studio's copy\n"
                                  "Loose=1\n"
                                  "\n"
                                  "[General]\n"
                                  "Other=2\n"
                                  "\n"
                                  "[Settings]\n"
                                  "; where the playout writes its log\n"
                                  "CartwellPath = c:\\program files\\cartwellv3b  \n"
                                  "Prepend=\"Now: \"\n"
                                  "\n"
                                  "   # the hourly ID\n"
                                  "NoActivity=@KPRB \"The Vane\" C:\\data\\x41\n"
                                  "WebhookBody0={\"text\": \"{text}\"}\n"
                                  "Geometry=@Rect(1 2 3 4)\n"
                                  "Logo=@ByteArray(\\x89PNG)\n"
                                  "AtSign=@@at\n"
                                  "Empty=\n"
                                  "\n"
                                  "[Window]\n"
                                  "State=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QRect\\0)\n";
const std::vector<std::string> kHandKeptKeys{"CartwellPath", "Prepend",  "NoActivity", "WebhookBody0",
                                             "Geometry",     "Logo",     "AtSign",     "Empty"};

std::string withCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct KeptFileRow {
    const char* name;
    std::string text;
};

void PrintTo(const KeptFileRow& row, std::ostream* out)
{
    *out << row.name;
}

class KeptFile : public ::testing::TestWithParam<KeptFileRow> {};

// The start reads each setting and writes it back as the controls load:
// nothing changed, so the file keeps its bytes and its time.
TEST_P(KeptFile, LoadingAndSavingTheSameValuesLeavesItAlone)
{
    test::TempFolder folder;
    folder.write("kept.ini", GetParam().text);
    const auto path = folder / "kept.ini";
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(path, written);

    QtSettingsStore store(QString::fromStdString(path.string()));
    for (const std::string& key : kHandKeptKeys)
        store.write(key, store.read(key).value_or(""));

    EXPECT_EQ(folder.read("kept.ini"), GetParam().text);
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

INSTANTIATE_TEST_SUITE_P(Files, KeptFile,
                         ::testing::Values(KeptFileRow{"LineFeeds", kHandKeptFile},
                                           KeptFileRow{"CrLf", withCrLf(kHandKeptFile)},
                                           KeptFileRow{"NoLastLineEnd", kHandKeptFile.substr(0, kHandKeptFile.size() - 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EditRow {
    const char* name;
    std::string before; // the file; "-" for none
    std::string key;
    std::string value;
    std::string after;
};

void PrintTo(const EditRow& row, std::ostream* out)
{
    *out << row.name;
}

class EditedFile : public ::testing::TestWithParam<EditRow> {};

TEST_P(EditedFile, ChangesOnlyTheLineOfTheKey)
{
    test::TempFolder folder;
    if (GetParam().before != "-")
        folder.write("edit.ini", GetParam().before);
    const QString file = QString::fromStdString((folder / "edit.ini").string());
    QtSettingsStore(file).write(GetParam().key, GetParam().value);
    EXPECT_EQ(folder.read("edit.ini"), GetParam().after);
    EXPECT_EQ(QtSettingsStore(file).read(GetParam().key), std::optional<std::string>(GetParam().value));
}

// `text` with `line` in place of `from`, which must be in it.
std::string replaced(const std::string& text, const std::string& from, const std::string& line)
{
    std::string out = text;
    return out.replace(out.find(from), from.size(), line);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedFile,
    ::testing::Values(
        EditRow{"SpacingKept", kHandKeptFile, "CartwellPath", "/srv/cartwell",
                replaced(kHandKeptFile, "CartwellPath = c:\\program files\\cartwellv3b  \n",
                         "CartwellPath = /srv/cartwell  \n")},
        EditRow{"CrLfKept", withCrLf(kHandKeptFile), "NoActivity", "Back soon",
                withCrLf(replaced(kHandKeptFile, "NoActivity=@KPRB \"The Vane\" C:\\data\\x41\n", "NoActivity=Back soon\n"))},
        EditRow{"QuotedWhereNeeded", kHandKeptFile, "Empty", " padded ",
                replaced(kHandKeptFile, "Empty=\n", "Empty=\" padded \"\n")},
        EditRow{"QtFormReplaced", kHandKeptFile, "Geometry", "@KPRB",
                replaced(kHandKeptFile, "Geometry=@Rect(1 2 3 4)\n", "Geometry=@KPRB\n")},
        EditRow{"NewKeyAtTheEndOfItsGroup", kHandKeptFile, "Interval", "15",
                replaced(kHandKeptFile, "Empty=\n", "Empty=\nInterval=15\n")},
        EditRow{"NewKeyWithCrLf", withCrLf(kHandKeptFile), "Interval", "15",
                withCrLf(replaced(kHandKeptFile, "Empty=\n", "Empty=\nInterval=15\n"))},
        EditRow{"KeyInTheFirstOfTwoSettingsGroups", "[Settings]\nA=1\n[Window]\nB=2\n[Settings]\nC=3\n", "A", "4",
                "[Settings]\nA=4\n[Window]\nB=2\n[Settings]\nC=3\n"},
        EditRow{"NewKeyInTheLastSettingsGroup", "[Settings]\nA=1\n[Window]\nB=2\n[Settings]\nC=3\n", "D", "4",
                "[Settings]\nA=1\n[Window]\nB=2\n[Settings]\nC=3\nD=4\n"},
        EditRow{"LaterLineOfAKeyIsTheOneRead", "[Settings]\nA=1\nA=2\n; end\n", "A", "3",
                "[Settings]\nA=1\nA=3\n; end\n"},
        EditRow{"NewKeyInAGroupWithoutKeys", "[Settings]\n\n[Window]\nB=2\n", "A", "1",
                "[Settings]\nA=1\n\n[Window]\nB=2\n"},
        EditRow{"NewKeyAfterALastLineWithoutEnd", "[Settings]\nA=1", "B", "2", "[Settings]\nA=1\nB=2\n"},
        EditRow{"NewSettingsGroup", "; mine\n[Window]\nB=2\n", "A", "1",
                "; mine\n[Window]\nB=2\n\n[Settings]\nA=1\n"},
        EditRow{"NewSettingsGroupWithCrLf", "[Window]\r\nB=2", "A", "1", "[Window]\r\nB=2\r\n\r\n[Settings]\r\nA=1\r\n"},
        EditRow{"NewFile", "-", "A", "1", "[Settings]\nA=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtSettingsStoreTest, AChangeKeepsTheFilesPermissions)
{
    folder.write("trackvane.ini", "[Settings]\n; mine\nInterval=15\n");
    std::filesystem::permissions(folder / "trackvane.ini", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    QtSettingsStore(fileName()).write("Interval", "20");
    EXPECT_EQ(folder.read("trackvane.ini"), "[Settings]\n; mine\nInterval=20\n");
    EXPECT_EQ(std::filesystem::status(folder / "trackvane.ini").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(QtSettingsStoreTest, LinesEditedByHandWhileRunningStay)
{
    folder.write("trackvane.ini", "[Settings]\nInterval=15\nPrepend=Now: \n");
    QtSettingsStore store(fileName());
    EXPECT_EQ(store.read("Prepend"), std::optional<std::string>("Now:"));

    folder.write("trackvane.ini", "[Settings]\nInterval=15\n; changed by hand\nPrepend=On air: \n");
    store.write("Interval", "20");
    EXPECT_EQ(folder.read("trackvane.ini"), "[Settings]\nInterval=20\n; changed by hand\nPrepend=On air: \n");
}

TEST_F(QtSettingsStoreTest, WritesValuesAsTheyAreTyped)
{
    QtSettingsStore store(fileName());
    store.write("WebhookUrl0", "https://hooks.example/now?fields=artist,title;x=1");
    store.write("WebhookBody0", R"({"text":"{text}", "path":"c:\\x"})");
    EXPECT_EQ(folder.read("trackvane.ini"), "[Settings]\n"
                                            "WebhookUrl0=https://hooks.example/now?fields=artist,title;x=1\n"
                                            R"(WebhookBody0={"text":"{text}", "path":"c:\\\\x"})" "\n");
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

TEST_F(QtSettingsStoreTest, AChangeThatCouldNotBeSavedIsSavedWithTheNextOne)
{
    folder.write("not-a-folder", "x");
    QtSettingsStore store(QString::fromStdString((folder / "not-a-folder" / "trackvane.ini").string()));
    store.write("Interval", "15");
    std::filesystem::remove(folder / "not-a-folder");

    store.write("Prepend", "Now:");
    EXPECT_EQ(folder.read("not-a-folder/trackvane.ini"), "[Settings]\nInterval=15\nPrepend=Now:\n");
}

TEST(SettingsOnAFullDisk, AFailedSaveIsToldAndLeavesTheFileUntilTheDiskTakesItAgain)
{
    test::TempFolder folder;
    const test::SmallFileSystem disk(folder / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system of its own needs root";
    const std::string before = "[Settings]\n; mine\nInterval=15\n";
    folder.write("disk/trackvane.ini", before);
    QtSettingsStore store(QString::fromStdString((folder / "disk" / "trackvane.ini").string()));
    std::vector<std::string> told;
    store.setFailureNotice([&told](const std::string& notice) { told.push_back(notice); });

    disk.fill();
    store.write("Interval", "20");
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(store.read("Interval"), std::optional<std::string>("20"));
    disk.empty();
    EXPECT_EQ(folder.read("disk/trackvane.ini"), before);

    store.write("Prepend", "Now:");
    EXPECT_EQ(folder.read("disk/trackvane.ini"), "[Settings]\n; mine\nInterval=20\nPrepend=Now:\n");
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
} // namespace tv::platform::qt
