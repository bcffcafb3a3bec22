#pragma once

#include "platform/dialogs.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tv::platform::qt {

// Modal dialogs with Qt Widgets, owned by the main window once it exists.
class QtDialogs final : public Dialogs {
public:
    // `applicationTitle` names the boxes that are given no title.
    explicit QtDialogs(QString applicationTitle);

    Answer message(const Message& message) override;
    std::string input(const std::string& prompt, const std::string& title,
                      const std::string& defaultAnswer) override;
    std::string inputPassword(const std::string& prompt, const std::string& title,
                              const std::string& current) override;
    std::optional<std::string> browseForFolder(const std::string& title, const std::string& text) override;
    int popupMenu(const std::vector<PopupItem>& items) override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QString titleOf(const std::string& title) const;
    std::string textInput(const std::string& prompt, const std::string& title, const std::string& start,
                          QLineEdit::EchoMode echo);

    QString m_applicationTitle;
    QPointer<QWidget> m_owner;
};

} // namespace tv::platform::qt
