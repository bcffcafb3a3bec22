#include "platform/qt/qt_dialogs.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tv::platform::qt {
namespace {

using test::buttonWithText;
using test::whenModal;
using test::whenPopup;

class QtDialogsTest : public ::testing::Test {
protected:
    QtDialogs dialogs{QStringLiteral("Quillfen Devav Ivuvedi")};
};

TEST_F(QtDialogsTest, TheQuitQuestionShowsItsTitleButtonsAndIcon)
{
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&](QWidget& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        for (QAbstractButton* button : box.buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        buttonWithText(box, QStringLiteral("No"))->click();
    });
    const Answer answer = dialogs.message({"Totally quit Trackvane", "Close altogether?", Buttons::YesNoCancel, Icon::Question});
    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(title, QStringLiteral("Close altogether?"));
    EXPECT_EQ(text, QStringLiteral("Totally quit Trackvane"));
    EXPECT_EQ(icon, QMessageBox::Question);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
}

struct EscapeCase {
    Buttons buttons;
    Answer answer;
};

class MessageEscape : public QtDialogsTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(MessageEscape, EscapeGivesTheSafeAnswer)
{
    whenModal([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.message({"Clear the history?", "Quillfen Trackvane", GetParam().buttons, Icon::None}),
              GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MessageEscape,
                         ::testing::Values(EscapeCase{Buttons::Ok, Answer::Ok}, EscapeCase{Buttons::YesNo, Answer::No},
                                           EscapeCase{Buttons::YesNoCancel, Answer::Cancel}));

TEST_F(QtDialogsTest, UntitledBoxesShowTheApplicationTitleAndMarkupAsTyped)
{
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    whenModal([&](QWidget& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        title = box.windowTitle();
        text = box.text();
        format = box.textFormat();
        box.accept();
    });
    dialogs.message({"<b>Caf\xE9</b>", "", Buttons::Ok, Icon::Critical});
    EXPECT_EQ(title, QStringLiteral("Quillfen Devav Ivuvedi"));
    EXPECT_EQ(text, QStringLiteral(u"<b>Café</b>"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(QtDialogsTest, AnInputBoxGivesTheTypedTextAsUtf8)
{
    QString prompt, shownDefault;
    whenModal([&](QWidget& dialog) {
        auto& input = static_cast<QInputDialog&>(dialog);
        prompt = input.labelText();
        shownDefault = input.textValue();
        input.findChild<QLineEdit*>()->setText(QStringLiteral(u"Now: Café"));
        input.accept();
    });
    EXPECT_EQ(dialogs.input("Enter the text\r\n<i>here</i>", "Custom Text Input", "30"), "Now: Caf\xC3\xA9");
    EXPECT_EQ(prompt, QStringLiteral("Enter the text\r\n<i>here</i>"));
    EXPECT_EQ(shownDefault, QStringLiteral("30"));
}

TEST_F(QtDialogsTest, CancelGivesTheEmptyText)
{
    whenModal([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    EXPECT_EQ(dialogs.input("prompt", "title", "pre-filled"), "");
}

TEST_F(QtDialogsTest, TheFolderPickerShowsBothTextsAndGivesTheFolder)
{
    test::TempFolder folder;
    const QString path = QString::fromStdString(folder.path().string());
    QString title;
    bool textShown = false;
    whenModal([&](QWidget& dialog) {
        auto& picker = static_cast<QFileDialog&>(dialog);
        title = picker.windowTitle();
        for (const QLabel* label : picker.findChildren<QLabel*>())
            textShown = textShown || label->text() == QStringLiteral("Find the Cartwell folder");
        picker.setDirectory(path);
        picker.selectFile(path);
        QMetaObject::invokeMethod(&picker, "accept");
    });
    const std::optional<std::string> chosen = dialogs.browseForFolder("Cartwell Path", "Find the Cartwell folder");
    EXPECT_EQ(title, QStringLiteral("Cartwell Path"));
    EXPECT_TRUE(textShown);
    EXPECT_EQ(chosen, std::optional<std::string>(folder.path().string()));

    whenModal([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    EXPECT_EQ(dialogs.browseForFolder("Cartwell Path", "text"), std::nullopt);
}

TEST_F(QtDialogsTest, APopupMenuShowsItsDefaultItemBoldAndGivesTheChoice)
{
    QStringList captions;
    bool firstBold = false, secondBold = true;
    whenPopup([&](QMenu& menu) {
        for (const QAction* action : menu.actions())
            captions << action->text();
        firstBold = menu.defaultAction() == menu.actions().at(0) && menu.actions().at(0)->font().bold();
        secondBold = menu.actions().at(1)->font().bold();
        QAction* close = menu.actions().at(1);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(close).center());
    });
    EXPECT_EQ(dialogs.popupMenu({{"Show", true}, {"Close", false}}), 1);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Show"), QStringLiteral("Close")}));
    EXPECT_TRUE(firstBold);
    EXPECT_FALSE(secondBold);

    whenPopup([](QMenu& menu) { menu.close(); });
    EXPECT_EQ(dialogs.popupMenu({{"Send Custom text to Server", false}}), -1);
}

TEST_F(QtDialogsTest, AboutShowsTheProgramsBoxOverTheOwner)
{
    QWidget owner;
    dialogs.setOwner(&owner);
    QWidget* shownOver = nullptr;
    dialogs.setAboutBox([&](QWidget* parent) { shownOver = parent; });
    dialogs.about();
    EXPECT_EQ(shownOver, &owner);
}

// The fields of a server row's dialog, found by the labels beside them.
struct RowFields {
    QComboBox* kind;
    QLineEdit* mount;
    QLineEdit* user;
    QLineEdit* sid;
    QComboBox* charset;
};

template <typename Field>
Field* fieldLabelled(QWidget& dialog, const QString& text)
{
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().remove(QLatin1Char('&')) == text)
            return qobject_cast<Field*>(label->buddy());
    return nullptr;
}

// Acts on the next row dialog once it is up; one without all its fields is
// cancelled and fails the test.
void whenRowDialog(std::function<void(QDialog& dialog, const RowFields& fields)> act)
{
    whenModal([act = std::move(act)](QWidget& widget) {
        auto& dialog = static_cast<QDialog&>(widget);
        const RowFields fields{fieldLabelled<QComboBox>(dialog, QStringLiteral("Server kind")),
                               fieldLabelled<QLineEdit>(dialog, QStringLiteral("Mount")),
                               fieldLabelled<QLineEdit>(dialog, QStringLiteral("User")),
                               fieldLabelled<QLineEdit>(dialog, QStringLiteral("Stream id")),
                               fieldLabelled<QComboBox>(dialog, QStringLiteral("Characters of the title"))};
        if (!fields.kind || !fields.mount || !fields.user || !fields.sid || !fields.charset) {
            ADD_FAILURE() << "a field of the row dialog is missing";
            dialog.reject();
            return;
        }
        act(dialog, fields);
    });
}

void choose(QComboBox& box, const QString& caption)
{
    box.setCurrentIndex(box.findText(caption));
}

QStringList captionsOf(const QComboBox& box)
{
    QStringList captions;
    for (int i = 0; i < box.count(); ++i)
        captions << box.itemText(i);
    return captions;
}

// Readable in a failure, field by field.
std::vector<std::string> fieldsOf(const ServerRowSettings& settings)
{
    return {settings.kind, settings.mount, settings.user, settings.sid, settings.charset};
}

TEST_F(QtDialogsTest, TheRowDialogShowsTheRowsSettings)
{
    ServerRowSettings settings{"shoutcast2", "/live", "Caf\xC3\xA9", "7", "utf-8"};
    QString title, kind, mount, user, sid, charset;
    QStringList kinds, charsets;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        title = dialog.windowTitle();
        kind = fields.kind->currentText();
        mount = fields.mount->text();
        user = fields.user->text();
        sid = fields.sid->text();
        charset = fields.charset->currentText();
        kinds = captionsOf(*fields.kind);
        charsets = captionsOf(*fields.charset);
        dialog.reject();
    });
    dialogs.editServerRow(2, settings);
    EXPECT_EQ(title, QStringLiteral("Server 3 Settings"));
    EXPECT_EQ(kind, QStringLiteral("Shoutcast 2"));
    EXPECT_EQ(mount, QStringLiteral("/live"));
    EXPECT_EQ(user, QStringLiteral(u"Café"));
    EXPECT_EQ(sid, QStringLiteral("7"));
    EXPECT_EQ(charset, QStringLiteral("UTF-8"));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Shoutcast 1 (admin.cgi)"), QStringLiteral("Shoutcast 2"),
                                  QStringLiteral("Icecast 2")}));
    EXPECT_EQ(charsets, (QStringList{QStringLiteral("As the log writes them"), QStringLiteral("Windows-1252"),
                                     QStringLiteral("UTF-8")}));
}

TEST_F(QtDialogsTest, AnUnknownKindOrCharsetShowsTheFirstEntry)
{
    ServerRowSettings settings{"shoutcast9", "", "", "", "latin-1"};
    QString kind, charset;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        kind = fields.kind->currentText();
        charset = fields.charset->currentText();
        dialog.reject();
    });
    dialogs.editServerRow(0, settings);
    EXPECT_EQ(kind, QStringLiteral("Shoutcast 1 (admin.cgi)"));
    EXPECT_EQ(charset, QStringLiteral("As the log writes them"));
}

struct KindCase {
    std::string shown;
    QString chosen;
    bool mount, user, sid, charset; // which fields are open then
};

void PrintTo(const KindCase& row, std::ostream* out)
{
    *out << row.shown << " -> " << row.chosen.toStdString();
}

class RowDialogKind : public QtDialogsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RowDialogKind, OpensOnlyTheFieldsTheKindUses)
{
    ServerRowSettings settings{GetParam().shown, "/live", "source", "1", "log"};
    bool mount = false, user = false, sid = false, charset = false;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        choose(*fields.kind, GetParam().chosen);
        mount = fields.mount->isEnabled();
        user = fields.user->isEnabled();
        sid = fields.sid->isEnabled();
        charset = fields.charset->isEnabled();
        dialog.reject();
    });
    dialogs.editServerRow(0, settings);
    EXPECT_EQ(mount, GetParam().mount);
    EXPECT_EQ(user, GetParam().user);
    EXPECT_EQ(sid, GetParam().sid);
    EXPECT_EQ(charset, GetParam().charset);
}

// The last row chooses the kind already shown: the fields start right.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RowDialogKind,
    ::testing::Values(KindCase{"icecast2", QStringLiteral("Shoutcast 1 (admin.cgi)"), false, false, false, true},
                      KindCase{"icecast2", QStringLiteral("Shoutcast 2"), false, false, true, true},
                      KindCase{"shoutcast1", QStringLiteral("Icecast 2"), true, true, false, false},
                      KindCase{"shoutcast2", QStringLiteral("Shoutcast 2"), false, false, true, true}));

TEST_F(QtDialogsTest, OkWritesTheRowsChoiceBack)
{
    ServerRowSettings settings{"shoutcast1", "/old", "old", "", "log"};
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        choose(*fields.kind, QStringLiteral("Shoutcast 2"));
        QTest::keyClicks(fields.sid, QStringLiteral("12x")); // a stream id takes digits only
        choose(*fields.charset, QStringLiteral("Windows-1252"));
        buttonWithText(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(dialogs.editServerRow(1, settings));
    EXPECT_EQ(fieldsOf(settings), fieldsOf({"shoutcast2", "/old", "old", "12", "windows-1252"}));
}

TEST_F(QtDialogsTest, CancelLeavesTheRowsSettingsAsTheyWere)
{
    ServerRowSettings settings{"shoutcast1", "", "", "", "utf-8"};
    const ServerRowSettings before = settings;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        choose(*fields.kind, QStringLiteral("Icecast 2"));
        fields.mount->setText(QStringLiteral("/live"));
        buttonWithText(dialog, QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(dialogs.editServerRow(0, settings));
    EXPECT_EQ(fieldsOf(settings), fieldsOf(before));
}

} // namespace
} // namespace tv::platform::qt
