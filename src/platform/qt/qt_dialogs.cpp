#include "platform/qt/qt_dialogs.h"

#include "platform/qt/qt_text.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <utility>

namespace tv::platform::qt {
namespace {

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

// Prompts are plain text: markup in them is shown as typed, never rendered.
void showLabelsAsPlainText(QWidget& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace

QtDialogs::QtDialogs(QString applicationTitle) : m_applicationTitle(std::move(applicationTitle)) {}

QString QtDialogs::titleOf(const std::string& title) const
{
    return title.empty() ? m_applicationTitle : fromBytes(title);
}

Answer QtDialogs::message(const Message& message)
{
    QMessageBox box(m_owner);
    box.setWindowTitle(titleOf(message.title));
    box.setTextFormat(Qt::PlainText);
    box.setText(fromBytes(message.prompt));
    box.setIcon(boxIcon(message.icon));
    switch (message.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    return answerOf(box.exec());
}

std::string QtDialogs::input(const std::string& prompt, const std::string& title, const std::string& defaultAnswer)
{
    return textInput(prompt, title, defaultAnswer, QLineEdit::Normal);
}

std::string QtDialogs::inputPassword(const std::string& prompt, const std::string& title, const std::string& current)
{
    return textInput(prompt, title, current, QLineEdit::Password);
}

std::string QtDialogs::textInput(const std::string& prompt, const std::string& title, const std::string& start,
                                 QLineEdit::EchoMode echo)
{
    QInputDialog dialog(m_owner);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOf(title));
    dialog.setLabelText(fromBytes(prompt));
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(fromBytes(start));
    showLabelsAsPlainText(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return toBytes(dialog.textValue());
}

std::optional<std::string> QtDialogs::browseForFolder(const std::string& title, const std::string& text)
{
    // Qt's own dialog, so that the text can be shown beside the folder view.
    QFileDialog dialog(m_owner, titleOf(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* label = new QLabel(fromBytes(text), &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return toBytes(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

int QtDialogs::popupMenu(const std::vector<PopupItem>& items)
{
    QMenu menu(m_owner);
    for (const PopupItem& item : items) {
        QAction* action = menu.addAction(fromBytes(item.caption));
        if (item.isDefault) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            menu.setDefaultAction(action);
        }
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    const QList<QAction*> actions = menu.actions();
    return chosen ? static_cast<int>(actions.indexOf(chosen)) : -1;
}

} // namespace tv::platform::qt
