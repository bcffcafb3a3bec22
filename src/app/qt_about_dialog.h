#pragma once

#include "main_window/about_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

namespace tv::app {

// The about box, shown over the window; its link opens with `openLink`.
class QtAboutDialog final : public AboutDialog {
public:
    explicit QtAboutDialog(std::function<void(const std::string&)> openLink) : m_openLink(std::move(openLink)) {}

    void show() override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    std::function<void(const std::string&)> m_openLink;
    QPointer<QWidget> m_owner;
};

} // namespace tv::app
