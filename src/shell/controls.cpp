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

void ChoiceBox::setValue(const std::string& value)
{
    if (value == m_value)
        return;
    m_value = value;
    notify();
    if (onChange)
        onChange();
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

} // namespace tv
