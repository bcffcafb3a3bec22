#include "platform/qt/qt_dialogs.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

} // namespace
} // namespace tv::platform::qt
