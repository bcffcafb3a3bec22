#include "app/qt_input_settings_dialog.h"

#include "app/choice_box.h"
#include "app/line_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace tv::app {
namespace {

using platform::qt::toBytes;

// In the order of the stacked pages.
constexpr std::array<Choice, 5> kInputs{{
    {QLatin1String("The played log (Cartwell)"), "cartwell"},
    {QLatin1String("Rivendell's PAD service"), "rivendell"},
    {QLatin1String("A now-playing file"), "file"},
    {QLatin1String("Pushes to Trackvane's web server"), "http"},
    {QLatin1String("Another streaming server's now playing"), "stream"},
}};
constexpr std::array<Choice, 3> kFormats{{
    {QLatin1String("Text: Artist - Title"), "text"},
    {QLatin1String("JSON"), "json"},
    {QLatin1String("XML"), "xml"},
}};
constexpr std::array<Choice, 3> kStreamKinds{{
    {QLatin1String("Icecast (status-json.xsl)"), "icecast"},
    {QLatin1String("Shoutcast 2 (stats?json=1)"), "shoutcast2"},
    {QLatin1String("AzuraCast (api/nowplaying)"), "azuracast"},
}};

// The dialog's widgets, read back into the settings they show.
class InputForm final {
public:
    InputForm(QDialog& dialog, const InputSettings& settings) : m_settings(settings)
    {
        dialog.setWindowTitle(QStringLiteral("Playout Input"));
        m_input = choiceBox(dialog, kInputs, settings.input);
        m_input->setObjectName(QStringLiteral("input"));
        auto* pages = new QStackedWidget(&dialog);
        pages->addWidget(playedLogPage(*pages));
        pages->addWidget(rivendellPage(*pages));
        pages->addWidget(filePage(*pages));
        pages->addWidget(pushPage(*pages));
        pages->addWidget(streamPage(*pages));
        pages->setCurrentIndex(m_input->currentIndex());
        QObject::connect(m_input, &QComboBox::currentIndexChanged, pages, &QStackedWidget::setCurrentIndex);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(m_input);
        layout->addWidget(pages);
        layout->addWidget(buttons);
    }

    InputSettings chosen() const
    {
        InputSettings chosen = m_settings;
        chosen.input = chosenValue(*m_input, kInputs);
        chosen.rivendellAddress = toBytes(m_rivendellAddress->text());
        chosen.rivendellMachine = toBytes(m_rivendellMachine->text());
        chosen.rivendellOnAirOnly = m_onAirOnly->isChecked();
        chosen.file = toBytes(m_file->text());
        chosen.format = chosenValue(*m_format, kFormats);
        chosen.fields = toBytes(m_fields->text());
        chosen.listenAddress = toBytes(m_listenAddress->text());
        chosen.token = toBytes(m_token->text());
        chosen.url = toBytes(m_url->text());
        chosen.streamKind = chosenValue(*m_streamKind, kStreamKinds);
        chosen.mount = toBytes(m_mount->text());
        chosen.pollSeconds = toBytes(m_pollSeconds->text());
        return chosen;
    }

private:
    static QFormLayout* formOf(QWidget& page)
    {
        auto* form = new QFormLayout(&page);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        return form;
    }

    QWidget* playedLogPage(QWidget& parent)
    {
        auto* page = new QWidget(&parent);
        formOf(*page)->addRow(new QLabel(QStringLiteral("Today's played log in the Cartwell folder (Configure, Find/Change "
                                                        "Cartwell Path)."),
                                         page));
        return page;
    }

    QWidget* rivendellPage(QWidget& parent)
    {
        auto* page = new QWidget(&parent);
        QFormLayout* form = formOf(*page);
        m_rivendellAddress = lineEdit(*page, m_settings.rivendellAddress, "rivendellAddress");
        m_rivendellMachine = lineEdit(*page, m_settings.rivendellMachine, "rivendellMachine");
        m_onAirOnly = new QCheckBox(QStringLiteral("Only while the log machine is on air"), page);
        m_onAirOnly->setChecked(m_settings.rivendellOnAirOnly);
        form->addRow(QStringLiteral("PAD service (host:port)"), m_rivendellAddress);
        form->addRow(QStringLiteral("Log machine"), m_rivendellMachine);
        form->addRow(m_onAirOnly);
        return page;
    }

    QWidget* filePage(QWidget& parent)
    {
        auto* page = new QWidget(&parent);
        QFormLayout* form = formOf(*page);
        m_file = lineEdit(*page, m_settings.file, "inputFile");
        m_format = choiceBox(*page, kFormats, m_settings.format);
        m_fields = lineEdit(*page, m_settings.fields, "inputFields");
        m_fields->setPlaceholderText(QStringLiteral("artist=/now/artist;title=/now/title"));
        form->addRow(QStringLiteral("File"), m_file);
        form->addRow(QStringLiteral("Format"), m_format);
        form->addRow(QStringLiteral("Fields"), m_fields);
        return page;
    }

    QWidget* pushPage(QWidget& parent)
    {
        auto* page = new QWidget(&parent);
        QFormLayout* form = formOf(*page);
        m_listenAddress = lineEdit(*page, m_settings.listenAddress, "listenAddress");
        m_token = lineEdit(*page, m_settings.token, "inputToken", true);
        m_token->setPlaceholderText(QStringLiteral("empty: loopback only"));
        form->addRow(QStringLiteral("Listen on (host:port)"), m_listenAddress);
        form->addRow(QStringLiteral("Token"), m_token);
        return page;
    }

    QWidget* streamPage(QWidget& parent)
    {
        auto* page = new QWidget(&parent);
        QFormLayout* form = formOf(*page);
        m_url = lineEdit(*page, m_settings.url, "inputUrl");
        m_streamKind = choiceBox(*page, kStreamKinds, m_settings.streamKind);
        m_mount = lineEdit(*page, m_settings.mount, "inputMount");
        m_pollSeconds = lineEdit(*page, m_settings.pollSeconds, "inputPollSeconds");
        form->addRow(QStringLiteral("Status address"), m_url);
        form->addRow(QStringLiteral("Kind"), m_streamKind);
        form->addRow(QStringLiteral("Mount (Icecast)"), m_mount);
        form->addRow(QStringLiteral("Poll every (seconds)"), m_pollSeconds);
        return page;
    }

    InputSettings m_settings;
    QComboBox* m_input = nullptr;
    QLineEdit* m_rivendellAddress = nullptr;
    QLineEdit* m_rivendellMachine = nullptr;
    QCheckBox* m_onAirOnly = nullptr;
    QLineEdit* m_file = nullptr;
    QComboBox* m_format = nullptr;
    QLineEdit* m_fields = nullptr;
    QLineEdit* m_listenAddress = nullptr;
    QLineEdit* m_token = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_streamKind = nullptr;
    QLineEdit* m_mount = nullptr;
    QLineEdit* m_pollSeconds = nullptr;
};

} // namespace

bool QtInputSettingsDialog::edit(InputSettings& settings)
{
    QDialog dialog(m_owner);
    InputForm form(dialog, settings);
    dialog.resize(520, 260);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = form.chosen();
    return true;
}

} // namespace tv::app
