#include "modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tv::test {
namespace {

constexpr int kGiveUpMs = 5000;

// Polls for a widget that `find` returns, then hands it to `act`.
void whenFound(std::function<QWidget*()> find, std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, find = std::move(find), act = std::move(act)] {
        if (QWidget* widget = find(); widget && widget->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(*widget);
        } else if (started->elapsed() > kGiveUpMs) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no dialog came up";
        }
    });
    poll->start(10);
}

} // namespace

void whenModal(std::function<void(QWidget& dialog)> act)
{
    whenFound([] { return QApplication::activeModalWidget(); }, std::move(act));
}

void whenModal(std::function<bool(const QWidget& dialog)> is, std::function<void(QWidget& dialog)> act)
{
    whenFound(
        [is = std::move(is)]() -> QWidget* {
            QWidget* dialog = QApplication::activeModalWidget();
            return dialog && is(*dialog) ? dialog : nullptr;
        },
        std::move(act));
}

void whenPopup(std::function<void(QMenu& menu)> act)
{
    whenFound([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
              [act = std::move(act)](QWidget& menu) { act(static_cast<QMenu&>(menu)); });
}

QAbstractButton* buttonWithText(QWidget& dialog, const QString& text)
{
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

} // namespace tv::test
