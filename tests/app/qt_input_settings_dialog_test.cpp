#include "app/qt_input_settings_dialog.h"

#include "modal_driver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace tv::app {
namespace {

using test::buttonWithText;
using test::whenModal;

QLineEdit& field(QDialog& dialog, const char* name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    EXPECT_NE(edit, nullptr) << name;
    return *edit;
}

TEST(QtInputSettingsDialogTest, ShowsTheChosenInputsPageAndWritesTheChoiceBack)
{
    QtInputSettingsDialog dialog;
    InputSettings settings;
    settings.input = "stream";
    settings.url = "http://127.0.0.1:8000/status-json.xsl";
    whenModal([](QWidget& widget) {
        auto& shown = static_cast<QDialog&>(widget);
        auto* input = shown.findChild<QComboBox*>(QStringLiteral("input"));
        ASSERT_NE(input, nullptr);
        const auto* pages = shown.findChild<QStackedWidget*>();
        EXPECT_EQ(pages->currentWidget(), field(shown, "inputUrl").parentWidget()) << "the page of the input shown";
        input->setCurrentIndex(input->findText(QStringLiteral("Rivendell's PAD service")));
        EXPECT_EQ(pages->currentWidget(), field(shown, "rivendellAddress").parentWidget());
        field(shown, "rivendellAddress").setText(QStringLiteral("127.0.0.2:34289"));
        EXPECT_EQ(field(shown, "inputToken").echoMode(), QLineEdit::Password);
        buttonWithText(shown, QStringLiteral("OK"))->click();
    });
    ASSERT_TRUE(dialog.edit(settings));
    EXPECT_EQ(settings.input, "rivendell");
    EXPECT_EQ(settings.rivendellAddress, "127.0.0.2:34289");
    EXPECT_EQ(settings.url, "http://127.0.0.1:8000/status-json.xsl") << "the other pages' settings kept";
}

TEST(QtInputSettingsDialogTest, CancelLeavesTheSettingsAsTheyWere)
{
    QtInputSettingsDialog dialog;
    InputSettings settings;
    const InputSettings before = settings;
    whenModal([](QWidget& widget) {
        auto& shown = static_cast<QDialog&>(widget);
        field(shown, "listenAddress").setText(QStringLiteral("0.0.0.0:80"));
        buttonWithText(shown, QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(dialog.edit(settings));
    EXPECT_EQ(settings, before);
}

} // namespace
} // namespace tv::app
