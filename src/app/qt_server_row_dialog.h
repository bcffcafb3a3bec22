#pragma once

#include "streams/server_row_dialog.h"

#include <QPointer>
#include <QWidget>

namespace tv::app {

// The settings dialog of one streaming-server row: the server's kind, and the
// fields that kind sends.
class QtServerRowDialog final : public ServerRowDialog {
public:
    bool edit(int row, ServerRowSettings& settings) override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QPointer<QWidget> m_owner;
};

} // namespace tv::app
