// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps the sync file (SyncMirror.h) while it is open: the session
// syncs after every change of the message file and when either file changes
// on disk. This binds that sync to the files and the clock, and shows what it
// has to tell that the list does not: messages deleted in the calendar and
// where their lines are kept, a message changed on both sides, events that
// stay out of the message file, a sync that cannot run.
#include "MainWindow.h"

#include "Evaluate.h"
#include "IcsImport.h"
#include "SyncMirror.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <utility>

using namespace qd;

namespace {

QString messagesCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(n);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The news of a sync, one paragraph each; empty when there is none.
QString newsOf(const SyncOutcome &o, const QString &syncFile, const DateForms &forms)
{
    QStringList paragraphs;
    if (!o.removed.isEmpty()) {
        QStringList lines{QStringLiteral("%1 deleted in the calendar %2 removed. %3 kept in %4, in the data folder:")
                              .arg(messagesCount(o.removed.size()),
                                   o.removed.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                                   o.removed.size() == 1 ? QStringLiteral("Its line is") : QStringLiteral("Their lines are"),
                                   fileName(o.removedFile))};
        for (const QString &record : o.removed)
            lines << QStringLiteral("  ") + displayLine(QStringView(record), forms).value_or(record);
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    if (o.conflicts > 0 && !o.conflictCopy.isEmpty())
        paragraphs << QStringLiteral("%1 changed both here and in the calendar since the last sync: Quillday kept "
                                     "its own version, and the calendar's is in %2, in the data folder.")
                          .arg(messagesCount(o.conflicts), fileName(o.conflictCopy));
    if (o.syncFileWasEmpty)
        paragraphs << QStringLiteral("The sync file %1 held no event: nothing was deleted, and it holds the "
                                     "messages again.")
                          .arg(QDir::toNativeSeparators(syncFile));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString problemsOf(const SyncOutcome &o, const QString &syncFile)
{
    if (o.problems.empty())
        return {};
    QStringList lines{QStringLiteral("Some changes in the sync file %1 were not taken into the message file:")
                          .arg(QDir::toNativeSeparators(syncFile))};
    for (const SyncOutcome::Problem &p : o.problems)
        lines << QStringLiteral("  ") + eventProblem(p.where, p.summary, p.reason);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void MainWindow::keepSyncFile()
{
    const QString syncFile = m_services.syncFile;
    if (syncFile.isEmpty())
        return;
    const QString messageFile = m_session.paths().messages();
    m_session.keepSyncFile(syncFile, [this, syncFile, messageFile] {
        const SyncOutcome o = syncMirror(messageFile, syncFile, m_session.forms(), clock().now());
        SyncReport report;
        report.messageFileWritten = o.messageFileWritten;
        report.syncFileStamp = o.syncFileStamp;
        report.news = newsOf(o, syncFile, m_session.forms());
        report.problems = problemsOf(o, syncFile);
        return report;
    });
}

void MainWindow::syncTold(const QString &text)
{
    m_syncNews << text;
    if (m_syncNews.size() == 1)
        QTimer::singleShot(0, this, [this] { guard([this] { showSyncNews(); }); });
}

void MainWindow::showSyncNews()
{
    const QStringList news = std::exchange(m_syncNews, {});
    if (!news.isEmpty() && !m_quitting)
        prompter().notice(news.join(QStringLiteral("\n\n")));
}
