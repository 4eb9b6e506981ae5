// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sync file: an iCalendar file kept as the image of the message file in
// both directions, for a tool such as vdirsyncer to keep in step with a
// CalDAV calendar. One sync (syncMirror) first applies what the other side
// changed in the file since the last sync, then writes the file anew from the
// message file:
//   - an event whose UID no message has becomes a message (the import's
//     rules, IcsImport.h), with that UID in its uid= field (RecordUid.h);
//   - an event of a message's UID changed on the other side changes the
//     message, its uid= and other fields kept, when the rules express the
//     change; else it is reported, and the message stays as it was;
//   - a message whose event is gone from the file is removed, but only when
//     the file held that event after the last sync, and only while the file
//     holds any event at all (a new, emptied or missing file deletes
//     nothing); its line is kept in "QDMFile (removed by sync 2026-12-21
//     14.05).Txt" beside the message file;
//   - a message changed on both sides since the last sync keeps the message
//     file's version; the other one goes into "QDMFile (sync conflict
//     2026-12-21 14.05).Txt", a conflict copy that --merge takes.
// Messages that never went into the file get their uid= then.
//
// What the file held after the last sync is kept in a state file beside it
// (syncStatePath): vdirsyncer writes the file anew on every sync, so the file
// itself cannot say what it held before. The state names the message file
// and the sync file it belongs to; for any other pair it holds nothing, and
// nothing is deleted.
//
// The file's calendar lines are VERSION and PRODID alone, and an event the
// other side wrote is written back with its own lines while the message is
// as it was, so that the server is sent only what changed here. Other
// components (VTIMEZONE, VTODO...) stay as the other side wrote them.
//
// Qt Core only: the shell calls it, and the window can. The caller holds the
// data folder's lock (DataFolderLock) while it runs.
#include "DateForms.h"
#include "FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace qd {

// The sync file, made absolute, when a sync may write it: never over a file
// of the data folder, or anything an export may not replace (ExportTarget.h).
// Throws QuilldayError that says why.
QString checkedSyncFile(const QString &file, const QString &dataDir);

// The state file of the sync file at path: "quillday.ics.quillday-state".
QString syncStatePath(const QString &syncFile);

// What a sync did, for the caller to tell.
struct SyncOutcome {
    QStringList added;   // the messages added to the message file, as records
    QStringList changed; // the changed messages, as their records are now
    QStringList removed; // the messages removed, as they were
    int conflicts = 0;   // messages changed on both sides: the message file's version kept
    QString removedFile;  // where the removed lines are kept; empty when none were removed
    QString conflictCopy; // the conflict copy; empty when there was no conflict
    int events = 0;       // the events the sync file holds now
    bool messageFileWritten = false;
    bool syncFileWritten = false; // false: it held the same bytes already
    FileStamp syncFileStamp;      // the sync file as the sync left it, to tell another program's change by
    // Each event that stays out of the message file, or a change the rules
    // cannot express: where it is ("quillday.ics:12"), its summary and why.
    struct Problem {
        QString where;
        QString summary;
        QString reason;
    };
    std::vector<Problem> problems;
    // The sync file held no event, where it held messages after the last
    // sync: nothing was deleted on either side.
    bool syncFileWasEmpty = false;
};

// One sync of the message file at messagePath with the sync file at
// syncFile; now dates the events' DTSTAMP and names the kept files. Every
// file is written through the save routine, and the message file and the
// sync file only over what was read: a program that changes one meanwhile
// gets FileChangedElsewhere, and a later sync takes its change. Throws
// QuilldayError when a file cannot be read or written (the sync file when
// it is no iCalendar file or not one read whole: then nothing is changed).
SyncOutcome syncMirror(const QString &messagePath, const QString &syncFile, const DateForms &forms,
                       const QDateTime &now);

} // namespace qd
