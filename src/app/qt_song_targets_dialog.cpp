#include "app/qt_song_targets_dialog.h"

#include "app/choice_box.h"
#include "app/line_edit.h"
#include "platform/qt/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace tv::app {
namespace {

using platform::qt::fromBytes;
using platform::qt::toBytes;

constexpr std::array<Choice, 3> kProviders{{
    {QLatin1String("The shop's XML service"), "xml3"},
    {QLatin1String("iTunes"), "itunes"},
    {QLatin1String("MusicBrainz and the Cover Art Archive"), "musicbrainz"},
}};
constexpr std::array<Choice, 2> kMethods{{{QLatin1String("GET"), "GET"}, {QLatin1String("POST"), "POST"}}};
constexpr std::array<Choice, 2> kBodyTypes{{
    {QLatin1String("JSON"), "json"},
    {QLatin1String("Form"), "form"},
}};

// The dialog's widgets, read back into the settings they show.
class SongTargetsForm final {
public:
    SongTargetsForm(QDialog& dialog, const SongTargetSettings& settings, const SongTargetTest& test)
        : m_settings(settings), m_test(test)
    {
        auto* tabs = new QTabWidget(&dialog);
        tabs->addTab(albumArtTab(), QStringLiteral("&Album art"));
        tabs->addTab(directoryTab(), QStringLiteral("&Station directory"));
        tabs->addTab(filesTab(), QStringLiteral("&Now-playing files"));
        tabs->addTab(webhooksTab(), QStringLiteral("&Webhooks"));

        m_outcome = new QLabel(&dialog);
        m_outcome->setObjectName(QStringLiteral("outcome"));
        m_outcome->setTextFormat(Qt::PlainText);
        m_outcome->setWordWrap(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(tabs);
        layout->addWidget(m_outcome);
        layout->addWidget(buttons);
        dialog.setWindowTitle(QStringLiteral("Song Targets and Album Art"));
    }

    SongTargetSettings chosen()
    {
        keepWebhook();
        SongTargetSettings chosen = m_settings;
        chosen.albumArtProvider = chosenValue(*m_provider, kProviders);
        chosen.musicBrainzContact = toBytes(m_contact->text());
        chosen.tuneInStationId = toBytes(m_stationId->text());
        chosen.tuneInPartnerId = toBytes(m_partnerId->text());
        chosen.tuneInPartnerKey = toBytes(m_partnerKey->text());
        chosen.nowPlayingFolder = toBytes(m_folder->text());
        return chosen;
    }

private:
    QWidget* albumArtTab()
    {
        auto* tab = new QWidget;
        m_provider = choiceBox(*tab, kProviders, m_settings.albumArtProvider);
        m_provider->setObjectName(QStringLiteral("provider"));
        m_contact = lineEdit(*tab, m_settings.musicBrainzContact, "musicBrainzContact");
        m_contact->setPlaceholderText(QStringLiteral("an e-mail or web address MusicBrainz can reach you at"));
        auto* form = new QFormLayout(tab);
        form->addRow(QStringLiteral("Album art &from"), m_provider);
        form->addRow(QStringLiteral("MusicBrainz &contact"), m_contact);
        return tab;
    }

    QWidget* directoryTab()
    {
        auto* tab = new QWidget;
        m_stationId = lineEdit(*tab, m_settings.tuneInStationId, "tuneInStationId");
        m_partnerId = lineEdit(*tab, m_settings.tuneInPartnerId, "tuneInPartnerId");
        m_partnerKey = lineEdit(*tab, m_settings.tuneInPartnerKey, "tuneInPartnerKey", true);
        auto* form = new QFormLayout(tab);
        form->addRow(QStringLiteral("TuneIn station &id"), m_stationId);
        form->addRow(QStringLiteral("&Partner id"), m_partnerId);
        form->addRow(QStringLiteral("Partner &key"), m_partnerKey);
        form->addRow(testButton(*tab, "testDirectory", {SongTargetKind::Directory, 0}));
        return tab;
    }

    QWidget* filesTab()
    {
        auto* tab = new QWidget;
        m_folder = lineEdit(*tab, m_settings.nowPlayingFolder, "nowPlayingFolder");
        auto* browse = new QPushButton(QStringLiteral("&Browse..."), tab);
        QObject::connect(browse, &QPushButton::clicked, tab, [this, tab] {
            const QString folder = QFileDialog::getExistingDirectory(tab, QStringLiteral("Now-playing folder"), m_folder->text());
            if (!folder.isEmpty())
                m_folder->setText(folder);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(m_folder, 1);
        row->addWidget(browse);
        auto* form = new QFormLayout(tab);
        form->addRow(QStringLiteral("&Folder of nowplaying.txt and nowplaying.json"), row);
        form->addRow(testButton(*tab, "testFiles", {SongTargetKind::NowPlayingFiles, 0}));
        return tab;
    }

    // One editor for the eight webhooks: the selector picks which it shows.
    QWidget* webhooksTab()
    {
        auto* tab = new QWidget;
        m_webhook = new QComboBox(tab);
        m_webhook->setObjectName(QStringLiteral("webhook"));
        for (int i = 1; i <= Webhooks::kCount; ++i)
            m_webhook->addItem(QStringLiteral("Webhook %1").arg(i));
        m_on = new QCheckBox(QStringLiteral("&Send each new song here"), tab);
        m_on->setObjectName(QStringLiteral("webhookOn"));
        m_url = lineEdit(*tab, {}, "webhookUrl");
        m_url->setPlaceholderText(QStringLiteral("https://example.org/np?song={text}"));
        m_method = choiceBox(*tab, kMethods, "GET");
        m_method->setObjectName(QStringLiteral("webhookMethod"));
        m_bodyType = choiceBox(*tab, kBodyTypes, "json");
        m_bodyType->setObjectName(QStringLiteral("webhookBodyType"));
        m_body = new QPlainTextEdit(tab);
        m_body->setObjectName(QStringLiteral("webhookBody"));
        m_body->setPlaceholderText(QStringLiteral("{\"artist\": \"{artist}\", \"title\": \"{title}\"}"));
        m_user = lineEdit(*tab, {}, "webhookUser");
        m_password = lineEdit(*tab, {}, "webhookPassword", true);
        auto* form = new QFormLayout(tab);
        form->addRow(QStringLiteral("&Target"), m_webhook);
        form->addRow(m_on);
        form->addRow(QStringLiteral("&Address"), m_url);
        form->addRow(QStringLiteral("&Method"), m_method);
        form->addRow(QStringLiteral("Body &type"), m_bodyType);
        form->addRow(QStringLiteral("&Body"), m_body);
        form->addRow(QStringLiteral("&User"), m_user);
        form->addRow(QStringLiteral("Pass&word"), m_password);
        form->addRow(new QLabel(QStringLiteral("{artist}, {title} and {text} stand for the song."), tab));
        form->addRow(testButton(*tab, "testWebhook", {SongTargetKind::Webhook, -1}));
        showWebhook(0);
        QObject::connect(m_webhook, &QComboBox::currentIndexChanged, tab, [this](int index) {
            keepWebhook();
            showWebhook(index);
        });
        return tab;
    }

    void showWebhook(int index)
    {
        m_shown = index;
        const WebhookSettings& webhook = m_settings.webhooks.at(static_cast<std::size_t>(index));
        m_on->setChecked(webhook.on);
        m_url->setText(fromBytes(webhook.url));
        m_method->setCurrentIndex(webhook.method == "POST" ? 1 : 0);
        m_bodyType->setCurrentIndex(webhook.bodyType == "form" ? 1 : 0);
        m_body->setPlainText(fromBytes(webhook.body));
        m_user->setText(fromBytes(webhook.user));
        m_password->setText(fromBytes(webhook.password));
    }

    void keepWebhook()
    {
        WebhookSettings& webhook = m_settings.webhooks.at(static_cast<std::size_t>(m_shown));
        webhook.on = m_on->isChecked();
        webhook.url = toBytes(m_url->text());
        webhook.method = chosenValue(*m_method, kMethods);
        webhook.bodyType = chosenValue(*m_bodyType, kBodyTypes);
        webhook.body = toBytes(m_body->toPlainText());
        webhook.user = toBytes(m_user->text());
        webhook.password = toBytes(m_password->text());
    }

    // A webhook test (webhook -1) goes to the one shown.
    QPushButton* testButton(QWidget& parent, const char* name, SongTargetId target)
    {
        auto* button = new QPushButton(QStringLiteral("&Test"), &parent);
        button->setObjectName(QLatin1String(name));
        QObject::connect(button, &QPushButton::clicked, &parent, [this, target] {
            if (m_testing || !m_test)
                return;
            // Events run while the test waits: a second press must not start another.
            m_testing = true;
            SongTargetId chosenTarget = target;
            if (chosenTarget.kind == SongTargetKind::Webhook)
                chosenTarget.webhook = m_shown;
            m_outcome->setText(QStringLiteral("Testing..."));
            m_outcome->setText(fromBytes(m_test(chosen(), chosenTarget)));
            m_testing = false;
        });
        return button;
    }

    SongTargetSettings m_settings;
    const SongTargetTest& m_test;
    QComboBox* m_provider = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_stationId = nullptr;
    QLineEdit* m_partnerId = nullptr;
    QLineEdit* m_partnerKey = nullptr;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_webhook = nullptr;
    QCheckBox* m_on = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_method = nullptr;
    QComboBox* m_bodyType = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_outcome = nullptr;
    int m_shown = 0;
    bool m_testing = false;
};

} // namespace

bool QtSongTargetsDialog::edit(SongTargetSettings& settings, const SongTargetTest& test)
{
    QDialog dialog(m_owner);
    SongTargetsForm form(dialog, settings, test);
    dialog.resize(560, 420);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = form.chosen();
    return true;
}

} // namespace tv::app
