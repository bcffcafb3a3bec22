#include "platform/qt/qt_file_watcher.h"

#include "platform/qt/qt_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tv::platform::qt {
namespace {

// Empty above the root, so that walking up always ends.
QString parentFolder(const QString& path)
{
    const QString parent = QFileInfo(path).path();
    return parent == path ? QString() : parent;
}

QString nearestExistingFolder(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir())
        path = parentFolder(path);
    return path;
}

} // namespace

QtFileWatcher::QtFileWatcher()
{
    m_window.setSingleShot(true);
    m_window.setInterval(kCoalesceMs);
    QObject::connect(&m_window, &QTimer::timeout, &m_window, [this] { windowEnded(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                     [this](const QString& path) { onDirectoryChanged(path); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, [this] { onFileChanged(); });
}

void QtFileWatcher::watchFolder(const std::string& folder)
{
    // What came from the folder before is no news about this one.
    m_window.stop();
    m_pending = false;
    m_relist = false;
    m_folder = folder.empty() ? QString() : QDir::cleanPath(QFileInfo(fromBytes(folder)).absoluteFilePath());
    relist();
}

QString QtFileWatcher::watchedFolder() const
{
    const QStringList folders = m_watcher.directories();
    return folders.isEmpty() ? QString() : folders.constFirst();
}

bool QtFileWatcher::watchingFolder() const
{
    return !m_folder.isEmpty() && m_watcher.directories().contains(m_folder);
}

void QtFileWatcher::onDirectoryChanged(const QString& path)
{
    m_relist = true;
    // While a parent stands in, its other entries are none of our business.
    if (path == m_folder)
        m_pending = true;
    changeSeen();
}

void QtFileWatcher::onFileChanged()
{
    m_pending = true;
    changeSeen();
}

// A lone change (a song appended) is told without delay; a burst of writes
// is told once per window, and a steady stream still every kCoalesceMs.
void QtFileWatcher::changeSeen()
{
    if (m_window.isActive())
        return;
    m_window.start();
    settle();
}

void QtFileWatcher::windowEnded()
{
    if (!m_pending && !m_relist)
        return;
    m_window.start();
    settle();
}

void QtFileWatcher::settle()
{
    if (m_relist) {
        m_relist = false;
        const bool hadFolder = watchingFolder();
        relist();
        // The folder just appeared: whatever it already holds is news.
        if (!hadFolder && watchingFolder())
            m_pending = true;
    }
    // A change that comes while the handler waits is told after it returns,
    // not nested inside it.
    if (!m_pending || m_telling)
        return;
    m_pending = false;
    m_telling = true;
    changed();
    m_telling = false;
    if (m_pending && !m_window.isActive())
        m_window.start();
}

// The watches are made afresh each time: a file replaced under the same name
// is another file, and a watch kept from before would follow the old one.
void QtFileWatcher::relist()
{
    const QStringList files = m_watcher.files();
    if (!files.isEmpty())
        m_watcher.removePaths(files);

    QString target = nearestExistingFolder(m_folder);
    const QStringList folders = m_watcher.directories();
    if (folders != QStringList{target}) {
        if (!folders.isEmpty())
            m_watcher.removePaths(folders);
        // A folder removed since it was seen, or one we may not read: its parent then.
        while (!target.isEmpty() && !m_watcher.addPath(target))
            target = nearestExistingFolder(parentFolder(target));
    }
    if (target.isEmpty() || target != m_folder)
        return;

    QStringList newest;
    const QFileInfoList entries = QDir(target).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& entry : entries) {
        if (newest.size() == kNewestFiles)
            break;
        newest << entry.absoluteFilePath();
    }
    if (!newest.isEmpty())
        m_watcher.addPaths(newest);
}

} // namespace tv::platform::qt
