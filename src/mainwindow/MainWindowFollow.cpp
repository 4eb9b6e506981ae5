// SPDX-License-Identifier: GPL-3.0-or-later
// The window follows its files while other programs change them (an editor,
// a sync tool, the shell's commands): the session reads them again and the
// window shows what it tells, the message list keeping its place. The
// conflict copies sync tools leave are offered for a merge, once each, and
// the quit names the other versions it kept beside this run's.
#include "MainWindow.h"

#include "FileFollower.h"
#include "MessageListModel.h"
#include "MessageListView.h"

#include <QFileInfo>

using namespace qd;

void MainWindow::startFollowing()
{
    QStringList folders{m_session.paths().dir};
    if (!m_session.syncFile().isEmpty())
        folders << QFileInfo(m_session.syncFile()).absolutePath();
    m_follower = new FileFollower(m_session.followedFiles(), folders, [this] { guard([this] { followFiles(); }); },
                                  this);
    // A change made between the start-up's reading (or its sync) and the
    // watch is taken now; then the conflict copies found at start are offered.
    guard([this] { followFiles(); });
}

void MainWindow::followFiles()
{
    // The list stays on the column it showed, as far as the new list reaches.
    const QModelIndex firstShown = m_messageList->indexAt(QPoint(1, 1));
    const auto *listBefore = m_session.day().evaluation.get();
    auto keepPlace = [&] {
        if (firstShown.isValid() && m_session.day().evaluation.get() != listBefore && m_messageListModel->rowCount() > 0)
            m_messageList->showRow(qMin(firstShown.row(), m_messageListModel->rowCount() - 1));
    };
    try {
        m_session.followFiles();
    } catch (...) {
        keepPlace();
        throw;
    }
    keepPlace();
    offerConflictCopies();
}

void MainWindow::offerConflictCopies()
{
    if (m_session.editing() || m_quitting)
        return;
    for (const ConflictCopy &copy : m_session.newConflictCopies()) {
        const QString file = QFileInfo(copy.target).fileName();
        const QString question =
            QStringLiteral("%1 left another version of %2 beside it, from a change made on two machines at once:\n"
                           "%3\n\nAdd the lines of that version that %2 lacks? Nothing is removed from %2.")
                .arg(copy.tool, file, QFileInfo(copy.path).fileName());
        if (!prompter().ask(Prompter::Question::YesNo, question))
            continue;
        const MergeResult merged = m_session.mergeConflictCopy(copy);
        prompter().notice(QStringLiteral("%1 line(s) added to %2; the other version is now called %3.")
                              .arg(merged.added)
                              .arg(file, QFileInfo(merged.copyNowAt).fileName()));
    }
}

void MainWindow::tellOfKeptCopies(const QStringList &kept)
{
    if (kept.isEmpty())
        return;
    QStringList names;
    for (const QString &path : kept)
        names << QFileInfo(path).fileName();
    prompter().notice(QStringLiteral("Another program changed these files while Quillday was open. Quillday "
                                     "saved its own version and kept the other beside it, in the data folder:\n")
                      + names.join(QLatin1Char('\n')));
}
