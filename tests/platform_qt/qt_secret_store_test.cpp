#include "platform/qt/qt_secret_store.h"

#include "modal_driver.h"
#include "silent_secret_service.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tv::platform::qt {
namespace {

namespace fs = std::filesystem;

// Run with TRACKVANE_TEST_KEYRING=1 inside a session that has an unlocked
// keyring (scripts/with-keyring); every other run has no credential store at all.
bool keyringRun()
{
    return qEnvironmentVariableIsSet("TRACKVANE_TEST_KEYRING");
}

class SecretStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return folder / "trackvane.secrets"; }

    test::TempFolder folder;
    OwnerOnlyFileStore fallback{QString::fromStdString(file().string())};
    QString service = QStringLiteral("trackvane-test:") + QString::fromStdString(folder.path().string());
};

class QtSecretStoreWithoutKeychain : public SecretStoreTest {
protected:
    void SetUp() override
    {
        if (keyringRun())
            GTEST_SKIP() << "a keyring is present in this run";
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackvane-test-bus");
    }
};

TEST_F(QtSecretStoreWithoutKeychain, SecretsGoToAnOwnerOnlyFileAndThatIsSaidOnce)
{
    QtSecretStore store(service, fallback);
    std::vector<std::string> notices;
    store.setFallbackNotice([&](const std::string& notice) { notices.push_back(notice); });

    EXPECT_EQ(store.read("WebPassword"), std::nullopt);
    store.write("WebPassword", "s3cret");
    store.write("Password0", "");

    EXPECT_TRUE(store.usingFallback());
    EXPECT_EQ(store.read("WebPassword"), std::optional<std::string>("s3cret"));
    EXPECT_EQ(store.read("Password0"), std::optional<std::string>(""));
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(file().string()), std::string::npos);
}

TEST_F(QtSecretStoreWithoutKeychain, ANoticeFromBeforeTheLogExistsIsKeptForIt)
{
    QtSecretStore store(service, fallback);
    store.write("Password1", "early");
    std::vector<std::string> notices;
    store.setFallbackNotice([&](const std::string& notice) { notices.push_back(notice); });
    store.setFallbackNotice([&](const std::string& notice) { notices.push_back(notice); });
    EXPECT_EQ(notices.size(), 1u);
}

class QtSecretStoreWithKeyring : public SecretStoreTest {
protected:
    void SetUp() override
    {
        if (!keyringRun())
            GTEST_SKIP() << "needs an unlocked keyring (scripts/with-keyring)";
    }
};

TEST_F(QtSecretStoreWithKeyring, SecretsStayOutOfEveryFile)
{
    const std::string awkward = "p\xC3\xA9ss word=%\n";
    {
        QtSecretStore store(service, fallback);
        store.write("WebPassword", awkward);
        store.write("365PassWord", "");
        EXPECT_FALSE(store.usingFallback());
    }
    EXPECT_FALSE(fs::exists(file()));
    QtSecretStore reopened(service, fallback);
    EXPECT_EQ(reopened.read("WebPassword"), std::optional<std::string>(awkward));
    EXPECT_EQ(reopened.read("365PassWord"), std::optional<std::string>(""));
    EXPECT_EQ(reopened.read("Password3"), std::nullopt);
}

TEST_F(QtSecretStoreWithKeyring, AValueTheFileKeptMovesIntoTheKeyring)
{
    fallback.write("Password2", "from the file");
    QtSecretStore store(service, fallback);
    EXPECT_EQ(store.read("Password2"), std::optional<std::string>("from the file"));

    store.write("Password2", "in the keyring");
    EXPECT_EQ(OwnerOnlyFileStore(QString::fromStdString(file().string())).read("Password2"), std::nullopt);
    EXPECT_EQ(store.read("Password2"), std::optional<std::string>("in the keyring"));
}

// A store that owns its bus name but never answers. The bus lives as long as
// the test's process: the session bus connection a keychain call opened
// cannot be dropped, and its bus going away would end the process.
class QtSecretStoreWithSilentKeychain : public SecretStoreTest {
protected:
    void SetUp() override
    {
        static const test::SilentSecretService silent;
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(silent.busAddress()));
    }
};

TEST_F(QtSecretStoreWithSilentKeychain, TheFileStandsInOnceTheBoundPassesAndThatIsSaidOnce)
{
    fallback.write("WebPassword", "kept in the file");
    QtSecretStore store(service, fallback);
    std::vector<std::string> notices;
    store.setFallbackNotice([&](const std::string& notice) { notices.push_back(notice); });

    EXPECT_EQ(store.read("WebPassword"), std::optional<std::string>("kept in the file"));
    EXPECT_TRUE(store.usingFallback());
    store.write("Password0", "s3cret");
    EXPECT_EQ(store.read("365PassWord"), std::nullopt);

    EXPECT_EQ(OwnerOnlyFileStore(QString::fromStdString(file().string())).read("Password0"),
              std::optional<std::string>("s3cret"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("did not answer within 5 s"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(file().string()), std::string::npos) << notices[0];
}

} // namespace
} // namespace tv::platform::qt
