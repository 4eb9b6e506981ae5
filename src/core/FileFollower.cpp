// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFollower.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace qd {

FileFollower::FileFollower(const QStringList &files, const QStringList &folders, std::function<void()> changed,
                           QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_folders(folders)
    , m_changed(std::move(changed))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FileFollower::settled);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileFollower::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileFollower::noticed);
    watchFiles();
}

void FileFollower::noticed()
{
    // The first change of a burst starts the wait; those after it join it.
    if (!m_settle.isActive())
        m_settle.start();
}

void FileFollower::settled()
{
    watchFiles();
    // The call may open a box, whose loop brings more changes: they wait
    // for the call to end, then come as one more.
    if (m_calling) {
        m_again = true;
        return;
    }
    m_calling = true;
    {
        const auto done = qScopeGuard([this] { m_calling = false; });
        m_changed();
    }
    if (std::exchange(m_again, false))
        noticed();
}

void FileFollower::watchFiles()
{
    // Watched anew each time, rather than only those the watcher let go: a
    // watch may still name the file a rename has just replaced. A change
    // made before the new watch is in the reading that follows.
    const QStringList watched = m_watcher.files();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    QStringList files;
    for (const QString &file : m_files) {
        if (QFileInfo(file).isFile())
            files << file;
    }
    if (!files.isEmpty())
        m_watcher.addPaths(files);
    // A folder not made yet is watched once it is there.
    for (const QString &folder : m_folders) {
        if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
    }
}

} // namespace qd
