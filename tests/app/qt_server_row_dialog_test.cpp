#include "app/qt_server_row_dialog.h"

#include "modal_driver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tv::app {
namespace {

using test::buttonWithText;
using test::whenModal;

class QtServerRowDialogTest : public ::testing::Test {
protected:
    QtServerRowDialog dialog;
};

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

TEST_F(QtServerRowDialogTest, TheRowDialogShowsTheRowsSettings)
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
    dialog.edit(2, settings);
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

TEST_F(QtServerRowDialogTest, AnUnknownKindOrCharsetShowsTheFirstEntry)
{
    ServerRowSettings settings{"shoutcast9", "", "", "", "latin-1"};
    QString kind, charset;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        kind = fields.kind->currentText();
        charset = fields.charset->currentText();
        dialog.reject();
    });
    dialog.edit(0, settings);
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

class RowDialogKind : public QtServerRowDialogTest, public ::testing::WithParamInterface<KindCase> {};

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
    dialog.edit(0, settings);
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

TEST_F(QtServerRowDialogTest, OkWritesTheRowsChoiceBack)
{
    ServerRowSettings settings{"shoutcast1", "/old", "old", "", "log"};
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        choose(*fields.kind, QStringLiteral("Shoutcast 2"));
        QTest::keyClicks(fields.sid, QStringLiteral("12x")); // a stream id takes digits only
        choose(*fields.charset, QStringLiteral("Windows-1252"));
        buttonWithText(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(dialog.edit(1, settings));
    EXPECT_EQ(fieldsOf(settings), fieldsOf({"shoutcast2", "/old", "old", "12", "windows-1252"}));
}

TEST_F(QtServerRowDialogTest, CancelLeavesTheRowsSettingsAsTheyWere)
{
    ServerRowSettings settings{"shoutcast1", "", "", "", "utf-8"};
    const ServerRowSettings before = settings;
    whenRowDialog([&](QDialog& dialog, const RowFields& fields) {
        choose(*fields.kind, QStringLiteral("Icecast 2"));
        fields.mount->setText(QStringLiteral("/live"));
        buttonWithText(dialog, QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(dialog.edit(0, settings));
    EXPECT_EQ(fieldsOf(settings), fieldsOf(before));
}

} // namespace
} // namespace tv::app
