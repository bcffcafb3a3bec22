#include "platform/qt/owner_only_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace tv::platform::qt {

OwnerOnlyFileStore::OwnerOnlyFileStore(QString filePath) : m_path(std::move(filePath)) {}

std::optional<std::string> OwnerOnlyFileStore::read(const std::string& key)
{
    load();
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void OwnerOnlyFileStore::write(const std::string& key, const std::string& value)
{
    load();
    m_values[key] = value;
    save();
}

void OwnerOnlyFileStore::remove(const std::string& key)
{
    load();
    if (m_values.erase(key) > 0)
        save();
}

void OwnerOnlyFileStore::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        m_values[QByteArray::fromPercentEncoding(line.left(equals)).toStdString()] =
            QByteArray::fromPercentEncoding(line.mid(equals + 1)).toStdString();
    }
}

// The file is replaced whole through a temporary file. QSaveFile gives that
// temporary the permissions of the file it replaces, so an owner-only, empty
// file is put there first: no secret is ever in a file others may read.
void OwnerOnlyFileStore::save() const
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!QFileInfo::exists(m_path)) {
        QFile placeholder(m_path);
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !placeholder.setPermissions(ownerOnly))
            return;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (!file.setPermissions(ownerOnly)) {
        file.cancelWriting();
        return;
    }
    for (const auto& [key, value] : m_values) {
        file.write(QByteArray::fromStdString(key).toPercentEncoding());
        file.write("=");
        file.write(QByteArray::fromStdString(value).toPercentEncoding());
        file.write("\n");
    }
    file.commit();
}

} // namespace tv::platform::qt
