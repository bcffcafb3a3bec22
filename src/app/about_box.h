#pragma once

#include <QDialog>

#include <functional>
#include <string>

namespace tv::app {

// What Trackvane is and where it comes from, with a link to the maker.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* owner, const std::function<void(const std::string&)>& openLink);
};

} // namespace tv::app
