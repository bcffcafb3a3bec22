#include "platform/qt/qt_secret_store.h"

#include "platform/qt/qt_text.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <string>
#include <utility>

namespace tv::platform::qt {
namespace {

// Runs a keychain job to its end on a local event loop. User input is held
// back meanwhile, so a keystroke cannot start a second write that overtakes
// this one. False when the store did not answer in time; the job then
// finishes on its own and deletes itself.
bool runJob(QKeychain::Job& job, std::chrono::seconds limit)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

} // namespace

QtSecretStore::QtSecretStore(QString service, OwnerOnlyFileStore& fallback, std::chrono::seconds answerLimit)
    : m_service(std::move(service)), m_file(fallback), m_answerLimit(answerLimit)
{
}

std::optional<std::string> QtSecretStore::read(const std::string& key)
{
    if (const auto known = m_known.find(key); known != m_known.end())
        return known->second;
    // Not found in the store: a value the file kept while no store answered still counts.
    std::string value;
    const std::optional<std::string> found =
        !m_useFallback && readKeychain(key, value) == Outcome::Done ? std::optional(value) : m_file.read(key);
    m_known[key] = found;
    return found;
}

void QtSecretStore::write(const std::string& key, const std::string& value)
{
    m_known[key] = value;
    if (!m_useFallback && writeKeychain(key, value) == Outcome::Done) {
        // Once the store holds it, no copy is left in the file.
        m_file.remove(key);
        return;
    }
    m_file.write(key, value);
}

QtSecretStore::Outcome QtSecretStore::readKeychain(const std::string& key, std::string& value)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(key));
    if (!runJob(*job, m_answerLimit)) {
        noAnswer();
        return Outcome::Unavailable;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        value = job->binaryData().toStdString();
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    default:
        failed(job->errorString());
        return Outcome::Unavailable;
    }
}

QtSecretStore::Outcome QtSecretStore::writeKeychain(const std::string& key, const std::string& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(key));
    job->setBinaryData(QByteArray::fromStdString(value));
    if (!runJob(*job, m_answerLimit)) {
        noAnswer();
        return Outcome::Unavailable;
    }
    if (job->error() != QKeychain::NoError) {
        failed(job->errorString());
        return Outcome::Unavailable;
    }
    return Outcome::Done;
}

void QtSecretStore::failed(const QString& error)
{
    fallBack("No credential store answered (" + toBytes(error) + ")");
}

void QtSecretStore::noAnswer()
{
    fallBack("The credential store did not answer within " + std::to_string(m_answerLimit.count()) + " s");
}

void QtSecretStore::fallBack(const std::string& why)
{
    if (m_useFallback)
        return;
    m_useFallback = true;
    m_notice = why + ": passwords are kept in " + toBytes(m_file.filePath()) + ", readable by this user only.";
    m_noticeDue = true;
    tellFallback();
}

void QtSecretStore::setFallbackNotice(std::function<void(const std::string&)> notice)
{
    m_listener = std::move(notice);
    tellFallback();
}

void QtSecretStore::tellFallback()
{
    if (!m_noticeDue || !m_listener)
        return;
    m_noticeDue = false;
    m_listener(m_notice);
}

} // namespace tv::platform::qt
