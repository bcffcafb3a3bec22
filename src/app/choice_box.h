#pragma once

#include <QComboBox>
#include <QLatin1String>
#include <QWidget>

#include <span>
#include <string>
#include <string_view>

namespace tv::app {

// One entry of a combo box that stands for a stored value.
struct Choice {
    QLatin1String caption;
    std::string_view value;
};

// A combo box of `choices` showing `value`, or the first choice for a value it does not know.
inline QComboBox* choiceBox(QWidget& parent, std::span<const Choice> choices, const std::string& value)
{
    auto* box = new QComboBox(&parent);
    for (const Choice& choice : choices) {
        box->addItem(choice.caption);
        if (choice.value == value)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

inline std::string_view chosenValue(const QComboBox& box, std::span<const Choice> choices)
{
    return choices[static_cast<std::size_t>(box.currentIndex())].value;
}

} // namespace tv::app
