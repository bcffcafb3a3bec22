#pragma once

#include "input/input_settings.h"

#include <QPointer>
#include <QWidget>

namespace tv::app {

// The playout input's dialog: which system the songs come from, and the settings of that one.
class QtInputSettingsDialog final : public InputSettingsDialog {
public:
    bool edit(InputSettings& settings) override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QPointer<QWidget> m_owner;
};

} // namespace tv::app
