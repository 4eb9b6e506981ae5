// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches the data files and their folder for changes another program makes
// (written in place, or replaced by a rename as editors and sync tools do;
// made, removed, a conflict copy left beside them) and calls back once they
// have settled a moment. The watch costs nothing while nothing changes: the
// system tells of changes (inotify), nothing polls.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>

namespace qd {

class FileFollower : public QObject {
public:
    // How long after the first change of a burst the call comes: a writer
    // that writes in several steps has mostly finished by then, and the
    // window shows the change well within a second. A change that comes
    // after the call brings another.
    static constexpr int SettleMs = 200;

    // folders: those of the files (the data folder, the sync file's).
    FileFollower(const QStringList &files, const QStringList &folders, std::function<void()> changed,
                 QObject *parent = nullptr);

private:
    void noticed();
    void settled();
    // A file replaced by a rename, removed or not yet made is no longer
    // watched by the system: the paths that name a file are watched anew
    // before each call, and the folder tells of files made or renamed.
    void watchFiles();

    QStringList m_files;
    QStringList m_folders;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_calling = false;
    bool m_again = false;
};

} // namespace qd
