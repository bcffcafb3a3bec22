#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <ostream>

class QAbstractButton;
class QMenu;
class QMessageBox;

// GoogleTest prints a QString readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tv::test {

// Acts on the next modal dialog (or pop-up menu) once it is up, from inside
// the event loop that shows it. A dialog that never comes fails the test
// after a few seconds instead of hanging it.
void whenModal(std::function<void(QWidget& dialog)> act);
// The same for the next modal dialog `is` takes, such as one a dialog opens over itself.
void whenModal(std::function<bool(const QWidget& dialog)> is, std::function<void(QWidget& dialog)> act);
void whenPopup(std::function<void(QMenu& menu)> act);

// The button of a message box or dialog showing `text` (mnemonics ignored).
QAbstractButton* buttonWithText(QWidget& dialog, const QString& text);

} // namespace tv::test
