#include "app/about_box.h"

#include "shell/settings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tv::app {

AboutBox::AboutBox(QWidget* owner, const std::function<void(const std::string&)>& openLink) : QDialog(owner)
{
    const QString maker = QString::fromUtf8(defaults::kMakerAddress);
    setWindowTitle(QStringLiteral("About Trackvane"));
    auto* layout = new QVBoxLayout(this);

    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(
        QStringLiteral("Trackvane is free. It comes from Quillfen, the makers of the Cartwell playout system.\n\n"
                       "You provide access to your Shoutcast server; Trackvane does the rest: it shows what is "
                       "playing now on your streams, your web pages and your album-art pages.\n\n"
                       "Trackvane needs the latest version of Cartwell. A trial of Cartwell is available from %1.")
            .arg(maker));
    layout->addWidget(text);

    auto* link = new QLabel(QStringLiteral("<a href=\"http://%1\">%1</a>").arg(maker), this);
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, [openLink](const QString& url) { openLink(url.toStdString()); });
    layout->addWidget(link);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 260);
}

} // namespace tv::app
