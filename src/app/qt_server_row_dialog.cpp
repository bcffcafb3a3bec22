#include "app/qt_server_row_dialog.h"

#include "app/choice_box.h"
#include "platform/qt/qt_text.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <array>
#include <string_view>

namespace tv::app {
namespace {

using platform::qt::fromBytes;
using platform::qt::toBytes;

using Choices = std::array<Choice, 3>;

constexpr Choices kServerKinds{{
    {QLatin1String("Shoutcast 1 (admin.cgi)"), "shoutcast1"},
    {QLatin1String("Shoutcast 2"), "shoutcast2"},
    {QLatin1String("Icecast 2"), "icecast2"},
}};

constexpr Choices kTitleCharsets{{
    {QLatin1String("As the log writes them"), "log"},
    {QLatin1String("Windows-1252"), "windows-1252"},
    {QLatin1String("UTF-8"), "utf-8"},
}};

} // namespace

bool QtServerRowDialog::edit(int row, ServerRowSettings& settings)
{
    QDialog dialog(m_owner);
    dialog.setWindowTitle(QStringLiteral("Server %1 Settings").arg(row + 1));
    QComboBox* kind = choiceBox(dialog, kServerKinds, settings.kind);
    auto* mount = new QLineEdit(fromBytes(settings.mount), &dialog);
    auto* user = new QLineEdit(fromBytes(settings.user), &dialog);
    auto* sid = new QLineEdit(fromBytes(settings.sid), &dialog);
    // A stream id is a number; nine digits keep it within an int.
    sid->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), sid));
    QComboBox* charset = choiceBox(dialog, kTitleCharsets, settings.charset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Server &kind"), kind);
    form->addRow(QStringLiteral("&Mount"), mount);
    form->addRow(QStringLiteral("&User"), user);
    form->addRow(QStringLiteral("Stream &id"), sid);
    form->addRow(QStringLiteral("Characters of the &title"), charset);
    form->addRow(buttons);

    // Only the fields the chosen kind sends are open; Icecast always takes
    // UTF-8, so the characters are a choice of the Shoutcast kinds alone.
    const auto enableForKind = [=] {
        const std::string_view chosen = chosenValue(*kind, kServerKinds);
        mount->setEnabled(chosen == "icecast2");
        user->setEnabled(chosen == "icecast2");
        sid->setEnabled(chosen == "shoutcast2");
        charset->setEnabled(chosen != "icecast2");
    };
    enableForKind();
    QObject::connect(kind, &QComboBox::currentIndexChanged, &dialog, enableForKind);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.kind = chosenValue(*kind, kServerKinds);
    settings.mount = toBytes(mount->text());
    settings.user = toBytes(user->text());
    settings.sid = toBytes(sid->text());
    settings.charset = chosenValue(*charset, kTitleCharsets);
    return true;
}

} // namespace tv::app
