#pragma once

#include "platform/key_value_store.h"
#include "platform/qt/owner_only_file_store.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tv::platform::qt {

// Passwords in the desktop's credential store (QtKeychain). When no store
// answers, they go to an owner-only file instead, and that is said once.
class QtSecretStore final : public KeyValueStore {
public:
    // A store that is there but hangs holds the program's start until it
    // answers or this bound passes; D-Bus itself waits 25 s and more.
    static constexpr std::chrono::seconds kAnswerLimit{5};

    QtSecretStore(QString service, OwnerOnlyFileStore& fallback, std::chrono::seconds answerLimit = kAnswerLimit);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    // Told once, when the file first stands in for the credential store; a
    // notice that came before a listener is kept for it.
    void setFallbackNotice(std::function<void(const std::string&)> notice);
    bool usingFallback() const { return m_useFallback; }

private:
    enum class Outcome { Done, NotFound, Unavailable };
    Outcome readKeychain(const std::string& key, std::string& value);
    Outcome writeKeychain(const std::string& key, const std::string& value);
    void failed(const QString& error);
    void noAnswer();
    void fallBack(const std::string& why);
    void tellFallback();

    QString m_service;
    OwnerOnlyFileStore& m_file;
    // What this program read or wrote: asking the store again would wait on it
    // again, with events running meanwhile.
    std::map<std::string, std::optional<std::string>> m_known;
    std::chrono::seconds m_answerLimit;
    bool m_useFallback = false;
    bool m_noticeDue = false;
    std::string m_notice;
    std::function<void(const std::string&)> m_listener;
};

} // namespace tv::platform::qt
