#pragma once

#include "platform/file_watcher.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <string>

namespace tv::platform::qt {

// A folder watch over QFileSystemWatcher. Watching a folder tells only of
// entries that come and go, not of a file that grows, so the folder's newest
// files are watched as well and re-listed whenever its entries change.
class QtFileWatcher final : public FileWatcher {
public:
    // The first change is told at once; the ones that follow within this
    // many ms are told together when the time is up.
    static constexpr int kCoalesceMs = 20;
    // A log folder keeps years of days and every watch is a kernel resource:
    // only the most recently written files are watched for growth.
    static constexpr int kNewestFiles = 64;

    QtFileWatcher();

    void watchFolder(const std::string& folder) override;

    // The folder watched now: the one asked for or, while it is missing, its
    // nearest existing parent; empty when none.
    QString watchedFolder() const;

private:
    void onDirectoryChanged(const QString& path);
    void onFileChanged();
    void changeSeen();
    void windowEnded();
    void settle();
    void relist();
    bool watchingFolder() const;

    QFileSystemWatcher m_watcher;
    QTimer m_window; // runs while changes are being gathered
    QString m_folder;       // absolute and clean; empty: none
    bool m_relist = false;  // entries came or went since the last settle
    bool m_pending = false; // a change in the folder not told yet
    bool m_telling = false; // the handler runs, and may wait for events
};

} // namespace tv::platform::qt
