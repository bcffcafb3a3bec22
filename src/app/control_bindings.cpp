#include "app/control_bindings.h"

#include "platform/qt/qt_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>
#include <utility>

namespace tv::app {
namespace {

using platform::qt::fromBytes;
using platform::qt::toBytes;

// Hands chosen events of a widget to a function; lives as the widget's child.
class EventTap final : public QObject {
public:
    EventTap(QObject& watched, std::function<void(QEvent&)> tap) : QObject(&watched), m_tap(std::move(tap))
    {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_tap(*event);
        return false;
    }

private:
    std::function<void(QEvent&)> m_tap;
};

MouseButton buttonOf(const QMouseEvent& event)
{
    switch (event.button()) {
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Left;
    }
}

void tapMouseUp(QObject& watched, std::function<void(MouseButton)> mouseUp)
{
    new EventTap(watched, [mouseUp = std::move(mouseUp)](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease)
            mouseUp(buttonOf(static_cast<QMouseEvent&>(event)));
    });
}

QColor colourOf(Rgb rgb)
{
    return {rgb.r, rgb.g, rgb.b};
}

// Mirrors the model into the widget now and after every change, for as long
// as the widget lives: a model may change after the window is gone.
template <typename Widget, typename Mirror>
void observe(Control& model, Widget& widget, Mirror mirror)
{
    QPointer<Widget> alive(&widget);
    model.setObserver([alive, mirror] {
        if (alive)
            mirror(*alive);
    });
    mirror(widget);
}

} // namespace

void bind(TextBox& model, QLineEdit& widget)
{
    observe(model, widget, [&model](QLineEdit& widget) {
        const QSignalBlocker blocker(widget);
        const QString text = fromBytes(model.text());
        if (widget.text() != text)
            widget.setText(text);
        widget.setEnabled(model.enabled());
        widget.setEchoMode(model.masked() ? QLineEdit::Password : QLineEdit::Normal);
        widget.setToolTip(fromBytes(model.toolTip()));
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Base, colourOf(model.backColour()));
        widget.setPalette(palette);
    });
    QObject::connect(&widget, &QLineEdit::textEdited, &widget,
                     [&model](const QString& text) { model.setText(toBytes(text)); });
    // Key down and key press come before the edit, key up after it; a key
    // held down repeats its down and press, and is released once. Tab only
    // moves on to the next control and is no key for the box.
    new EventTap(widget, [&model](QEvent& event) {
        if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
            return;
        const auto& key = static_cast<QKeyEvent&>(event);
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
            return;
        if (event.type() == QEvent::KeyPress) {
            model.keyDown();
            if (!key.text().isEmpty())
                model.keyPress();
        } else if (!key.isAutoRepeat()) {
            model.keyUp();
        }
    });
}

void bind(CheckBox& model, QCheckBox& widget)
{
    observe(model, widget, [&model](QCheckBox& widget) {
        const QSignalBlocker blocker(widget);
        widget.setChecked(model.ticked());
        widget.setText(fromBytes(model.caption()));
        widget.setEnabled(model.enabled());
        widget.setToolTip(fromBytes(model.toolTip()));
    });
    // A click by mouse ends with the model's mouse-up, after its click
    // handling; a click from the keyboard has no mouse-up.
    auto byMouse = std::make_shared<bool>(false);
    new EventTap(widget, [byMouse](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease)
            *byMouse = true;
        else if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::KeyPress)
            *byMouse = false;
    });
    QObject::connect(&widget, &QCheckBox::clicked, &widget, [&model, byMouse](bool checked) {
        const bool mouse = std::exchange(*byMouse, false);
        model.setTicked(checked);
        if (mouse)
            model.mouseUp();
    });
}

// Lines are only ever added at the end or all cleared, so the widget
// catches up by appending what it lacks.
void bind(ChoiceBox& model, QComboBox& widget)
{
    observe(model, widget, [&model](QComboBox& widget) {
        const QSignalBlocker blocker(widget);
        if (widget.count() != static_cast<int>(model.choices().size())) {
            widget.clear();
            for (const ChoiceBox::Choice& choice : model.choices())
                widget.addItem(fromBytes(choice.caption));
        }
        int chosen = -1;
        for (std::size_t i = 0; i < model.choices().size(); ++i)
            if (model.choices()[i].value == model.value())
                chosen = static_cast<int>(i);
        widget.setCurrentIndex(chosen);
        widget.setToolTip(fromBytes(model.toolTip()));
    });
    QObject::connect(&widget, &QComboBox::activated, &widget, [&model](int index) {
        if (index >= 0 && index < static_cast<int>(model.choices().size()))
            model.setValue(model.choices()[static_cast<std::size_t>(index)].value);
    });
}

void bind(ListBox& model, QListWidget& widget)
{
    observe(model, widget, [&model](QListWidget& widget) {
        const QSignalBlocker blocker(widget);
        const auto& items = model.items();
        if (static_cast<std::size_t>(widget.count()) > items.size())
            widget.clear();
        for (auto i = static_cast<std::size_t>(widget.count()); i < items.size(); ++i) {
            widget.addItem(fromBytes(items[i]));
            // Measured once and kept: otherwise every line added lays out the text of every line the list holds.
            const int row = widget.count() - 1;
            widget.item(row)->setSizeHint(widget.sizeHintForIndex(widget.model()->index(row, 0)));
        }
        widget.setCurrentRow(model.selectedIndex());
        if (QListWidgetItem* current = widget.currentItem())
            widget.scrollToItem(current);
    });
    tapMouseUp(*widget.viewport(), [&model](MouseButton button) { model.mouseUp(button); });
}

void bind(Label& model, QLabel& widget)
{
    widget.setTextFormat(Qt::PlainText);
    observe(model, widget, [&model](QLabel& widget) {
        widget.setText(fromBytes(model.caption()));
        widget.setVisible(model.visible());
    });
    tapMouseUp(widget, [&model](MouseButton button) { model.mouseUp(button); });
}

void bind(Label& model, QGroupBox& frame, std::function<void()> andThen)
{
    observe(model, frame, [&model, andThen = std::move(andThen)](QGroupBox& frame) {
        frame.setTitle(fromBytes(model.caption()));
        frame.setVisible(model.visible());
        if (andThen)
            andThen();
    });
}

void bind(Button& model, QPushButton& widget)
{
    observe(model, widget, [&model](QPushButton& widget) {
        widget.setText(fromBytes(model.caption()));
        widget.setEnabled(model.enabled());
        widget.setToolTip(fromBytes(model.toolTip()));
    });
    QObject::connect(&widget, &QPushButton::clicked, &widget, [&model] { model.click(); });
}

// Only a ticked item is checkable, so that an unticked one looks like any
// other command and a click does not tick it behind the model's back.
void bind(MenuItem& model, QAction& action)
{
    const auto mirror = [&model](QAction& action) {
        const QSignalBlocker blocker(action);
        action.setText(fromBytes(model.caption()));
        action.setEnabled(model.enabled());
        action.setCheckable(model.checked());
        action.setChecked(model.checked());
    };
    observe(model, action, mirror);
    QPointer<QAction> alive(&action);
    QObject::connect(&action, &QAction::triggered, &action, [&model, alive, mirror] {
        model.click();
        if (alive)
            mirror(*alive);
    });
}

void bind(MenuItem& model, QMenu& menu)
{
    observe(model, menu, [&model](QMenu& menu) {
        menu.setTitle(fromBytes(model.caption()));
        menu.setEnabled(model.enabled());
    });
}

} // namespace tv::app
