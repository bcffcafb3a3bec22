#pragma once

#include "platform/qt/qt_text.h"

#include <QLatin1String>
#include <QLineEdit>
#include <QWidget>

#include <string>

namespace tv::app {

// A text box of a form showing `text`, named for the tests that find it; a secret's box masks what it holds.
inline QLineEdit* lineEdit(QWidget& parent, const std::string& text, const char* name, bool secret = false)
{
    auto* edit = new QLineEdit(platform::qt::fromBytes(text), &parent);
    edit->setObjectName(QLatin1String(name));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace tv::app
