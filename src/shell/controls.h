#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The window's controls as plain models. Setting a value runs the control's
// change or click handling exactly as a user edit does, whenever the value
// differs: the settings loader and the view both rely on that one rule.
// The view mirrors each model through its observer and feeds user edits back
// through the same setters and event calls.
namespace tv {

struct Rgb {
    std::uint8_t r = 255, g = 255, b = 255;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kLightGrey{192, 192, 192};
inline constexpr Rgb kWhite{255, 255, 255};

enum class MouseButton { Left, Right, Middle };

class Control {
public:
    // Called after any property of the model changed (for the view only).
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(const std::string& tip) { assign(m_toolTip, tip); }

protected:
    void notify()
    {
        if (m_observer)
            m_observer();
    }
    // Sets a property that has no handling of its own and tells the view,
    // only when it changes: an idle window repaints nothing.
    template <typename T>
    void assign(T& property, const T& value)
    {
        if (property == value)
            return;
        property = value;
        notify();
    }

private:
    std::function<void()> m_observer;
    std::string m_toolTip;
};

class TextBox final : public Control {
public:
    const std::string& text() const { return m_text; }
    void setText(const std::string& text);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { assign(m_enabled, enabled); }
    Rgb backColour() const { return m_back; }
    void setBackColour(Rgb colour) { assign(m_back, colour); }
    bool masked() const { return m_masked; }
    void setMasked(bool masked) { m_masked = masked; }

    // Keyboard events, raised by the view.
    void keyDown() { run(onKeyDown); }
    void keyPress() { run(onKeyPress); }
    void keyUp() { run(onKeyUp); }

    std::function<void()> onChange;
    std::function<void()> onKeyDown;
    std::function<void()> onKeyPress;
    std::function<void()> onKeyUp;

private:
    static void run(const std::function<void()>& handler)
    {
        if (handler)
            handler();
    }
    std::string m_text;
    bool m_enabled = true;
    bool m_masked = false;
    Rgb m_back = kWhite;
};

class CheckBox final : public Control {
public:
    int value() const { return m_value; }
    bool ticked() const { return m_value == 1; }
    // 0 clear, 1 ticked; anything else fails with "Invalid property value".
    void setValue(int value);
    void setTicked(bool ticked) { setValue(ticked ? 1 : 0); }
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { assign(m_caption, caption); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { assign(m_enabled, enabled); }

    // A mouse click that ends over the box, after its value changed.
    void mouseUp()
    {
        if (onMouseUp)
            onMouseUp();
    }

    std::function<void()> onClick;
    std::function<void()> onMouseUp;

private:
    int m_value = 0;
    std::string m_caption;
    bool m_enabled = true;
};

class ListBox final : public Control {
public:
    const std::vector<std::string>& items() const { return m_items; }
    std::size_t count() const { return m_items.size(); }
    void addItem(std::string item);
    void clear();
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    void mouseUp(MouseButton button)
    {
        if (onMouseUp)
            onMouseUp(button);
    }
    std::function<void(MouseButton)> onMouseUp;

private:
    std::vector<std::string> m_items;
    int m_selected = -1;
};

// A caption: labels, frames, status-bar panels, the window title.
class Label final : public Control {
public:
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { assign(m_caption, caption); }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { assign(m_visible, visible); }

    void mouseUp(MouseButton button)
    {
        if (onMouseUp)
            onMouseUp(button);
    }
    std::function<void(MouseButton)> onMouseUp;

private:
    std::string m_caption;
    bool m_visible = true;
};

// The window itself: its title and whether it is shown, hidden in the tray or minimised.
class Form final : public Control {
public:
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { assign(m_caption, caption); }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { assign(m_visible, visible); }
    bool minimized() const { return m_minimized; }
    void setMinimized(bool minimized) { assign(m_minimized, minimized); }

private:
    std::string m_caption;
    bool m_visible = false;
    bool m_minimized = false;
};

class Button final : public Control {
public:
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { assign(m_caption, caption); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { assign(m_enabled, enabled); }
    void click()
    {
        if (onClick)
            onClick();
    }
    std::function<void()> onClick;

private:
    std::string m_caption;
    bool m_enabled = true;
};

// A drop-down list of fixed choices, each a caption standing for a stored value.
class ChoiceBox final : public Control {
public:
    struct Choice {
        std::string caption;
        std::string value;
    };

    const std::vector<Choice>& choices() const { return m_choices; }
    void setChoices(std::vector<Choice> choices)
    {
        m_choices = std::move(choices);
        notify();
    }
    // The chosen value; a value of no choice is kept as it stands.
    const std::string& value() const { return m_value; }
    void setValue(const std::string& value);

    std::function<void()> onChange;

private:
    std::vector<Choice> m_choices;
    std::string m_value;
};

class MenuItem final : public Control {
public:
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { assign(m_caption, caption); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { assign(m_enabled, enabled); }
    bool checked() const { return m_checked; }
    void setChecked(bool checked) { assign(m_checked, checked); }
    void click()
    {
        if (onClick)
            onClick();
    }
    std::function<void()> onClick;

private:
    std::string m_caption;
    bool m_enabled = true;
    bool m_checked = false;
};

} // namespace tv
