#include "app/qt_song_targets_dialog.h"

#include "modal_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::app {
namespace {

using test::buttonWithText;
using test::whenModal;

template <typename Widget>
Widget& field(QWidget& dialog, const char* name)
{
    auto* found = dialog.findChild<Widget*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("no field ") + name);
    return *found;
}

class SongTargetsDialogTest : public ::testing::Test {
protected:
    SongTargetsDialogTest()
    {
        settings.albumArtProvider = "itunes";
        settings.tuneInStationId = "s1";
        settings.tuneInPartnerKey = "secret key";
        settings.webhooks[0] = {true, "https://127.0.0.1/a", "POST", "{text}", "form", "u0", "p0"};
        settings.webhooks[3] = {false, "http://127.0.0.1/d", "GET", "", "json", "", ""};
    }

    // Records each test press and answers it.
    SongTargetTest recordingTest()
    {
        return [this](const SongTargetSettings& shown, SongTargetId target) {
            tested.push_back({shown, target});
            return std::string("Sent: \"Caf\xC3\xA9 - Song\" was taken.");
        };
    }

    struct Press {
        SongTargetSettings shown;
        SongTargetId target;
    };
    QtSongTargetsDialog dialog;
    SongTargetSettings settings;
    std::vector<Press> tested;
};

TEST_F(SongTargetsDialogTest, ShowsTheSettingsWithSecretsMasked)
{
    QString provider, stationId;
    QLineEdit::EchoMode keyEcho = QLineEdit::Normal, passwordEcho = QLineEdit::Normal;
    whenModal([&](QWidget& dialog) {
        provider = field<QComboBox>(dialog, "provider").currentText();
        stationId = field<QLineEdit>(dialog, "tuneInStationId").text();
        keyEcho = field<QLineEdit>(dialog, "tuneInPartnerKey").echoMode();
        passwordEcho = field<QLineEdit>(dialog, "webhookPassword").echoMode();
        static_cast<QDialog&>(dialog).reject();
    });
    EXPECT_FALSE(dialog.edit(settings, recordingTest()));
    EXPECT_EQ(provider, QStringLiteral("iTunes"));
    EXPECT_EQ(stationId, QStringLiteral("s1"));
    EXPECT_EQ(keyEcho, QLineEdit::Password);
    EXPECT_EQ(passwordEcho, QLineEdit::Password);
}

TEST_F(SongTargetsDialogTest, EditsEachWebhookInTurnAndOkKeepsThemAll)
{
    whenModal([&](QWidget& dialog) {
        field<QComboBox>(dialog, "provider").setCurrentIndex(2);
        field<QLineEdit>(dialog, "musicBrainzContact").setText(QStringLiteral("ops@station.example"));
        field<QLineEdit>(dialog, "webhookUrl").setText(QStringLiteral("https://127.0.0.1/first/{title}"));
        field<QComboBox>(dialog, "webhook").setCurrentIndex(3);
        EXPECT_EQ(field<QLineEdit>(dialog, "webhookUrl").text(), QStringLiteral("http://127.0.0.1/d"));
        field<QCheckBox>(dialog, "webhookOn").setChecked(true);
        field<QComboBox>(dialog, "webhookMethod").setCurrentIndex(1);
        field<QPlainTextEdit>(dialog, "webhookBody").setPlainText(QStringLiteral(u"{\"t\": \"{title}\", \"é\": 1}"));
        field<QComboBox>(dialog, "webhook").setCurrentIndex(0);
        EXPECT_EQ(field<QLineEdit>(dialog, "webhookUrl").text(), QStringLiteral("https://127.0.0.1/first/{title}"));
        buttonWithText(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(dialog.edit(settings, recordingTest()));

    EXPECT_EQ(settings.albumArtProvider, "musicbrainz");
    EXPECT_EQ(settings.musicBrainzContact, "ops@station.example");
    EXPECT_EQ(settings.webhooks[0].url, "https://127.0.0.1/first/{title}");
    EXPECT_EQ(settings.webhooks[0].password, "p0");
    EXPECT_EQ(settings.webhooks[3],
              (WebhookSettings{true, "http://127.0.0.1/d", "POST", "{\"t\": \"{title}\", \"\xC3\xA9\": 1}", "json", "", ""}));
    EXPECT_EQ(settings.tuneInPartnerKey, "secret key");
}

TEST_F(SongTargetsDialogTest, TestSendsWhatTheDialogShowsNowAndTellsTheOutcome)
{
    QString outcome;
    whenModal([&](QWidget& dialog) {
        field<QLineEdit>(dialog, "tuneInPartnerKey").setText(QStringLiteral("typed key"));
        field<QPushButton>(dialog, "testDirectory").click();
        field<QComboBox>(dialog, "webhook").setCurrentIndex(3);
        field<QLineEdit>(dialog, "webhookUrl").setText(QStringLiteral("http://127.0.0.1/typed"));
        field<QPushButton>(dialog, "testWebhook").click();
        outcome = field<QLabel>(dialog, "outcome").text();
        static_cast<QDialog&>(dialog).reject();
    });
    EXPECT_FALSE(dialog.edit(settings, recordingTest()));

    ASSERT_EQ(tested.size(), 2u);
    EXPECT_EQ(tested[0].target.kind, SongTargetKind::Directory);
    EXPECT_EQ(tested[0].shown.tuneInPartnerKey, "typed key");
    EXPECT_EQ(tested[1].target.kind, SongTargetKind::Webhook);
    EXPECT_EQ(tested[1].target.webhook, 3);
    EXPECT_EQ(tested[1].shown.webhooks[3].url, "http://127.0.0.1/typed");
    EXPECT_EQ(outcome, QStringLiteral(u"Sent: \"Café - Song\" was taken."));
    EXPECT_EQ(settings.tuneInPartnerKey, "secret key"); // cancelled: nothing kept
}

} // namespace
} // namespace tv::app
