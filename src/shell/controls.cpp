#include "shell/controls.h"

#include "shell/failure.h"

namespace tv {

void TextBox::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    notify();
    if (onChange)
        onChange();
}

void TextBox::setEnabled(bool enabled)
{
    m_enabled = enabled;
    notify();
}

void TextBox::setBackColour(Rgb colour)
{
    m_back = colour;
    notify();
}

void TextBox::setToolTip(const std::string& tip)
{
    m_toolTip = tip;
    notify();
}

void CheckBox::setValue(int value)
{
    if (value != 0 && value != 1)
        throw Failure::invalidPropertyValue();
    if (value == m_value)
        return;
    m_value = value;
    notify();
    if (onClick)
        onClick();
}

void CheckBox::setCaption(const std::string& caption)
{
    m_caption = caption;
    notify();
}

void CheckBox::setEnabled(bool enabled)
{
    m_enabled = enabled;
    notify();
}

void ListBox::addItem(std::string item)
{
    m_items.push_back(std::move(item));
    notify();
}

void ListBox::clear()
{
    m_items.clear();
    m_selected = -1;
    notify();
}

void ListBox::setSelectedIndex(int index)
{
    m_selected = index;
    notify();
}

void Label::setCaption(const std::string& caption)
{
    m_caption = caption;
    notify();
}

void Label::setVisible(bool visible)
{
    m_visible = visible;
    notify();
}

void Form::setCaption(const std::string& caption)
{
    m_caption = caption;
    notify();
}

void Form::setVisible(bool visible)
{
    m_visible = visible;
    notify();
}

void Form::setMinimized(bool minimized)
{
    m_minimized = minimized;
    notify();
}

void Button::setCaption(const std::string& caption)
{
    m_caption = caption;
    notify();
}

void Button::setEnabled(bool enabled)
{
    m_enabled = enabled;
    notify();
}

void MenuItem::setCaption(const std::string& caption)
{
    m_caption = caption;
    notify();
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    notify();
}

void MenuItem::setChecked(bool checked)
{
    m_checked = checked;
    notify();
}

} // namespace tv
