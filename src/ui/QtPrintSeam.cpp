// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrintSeam.h"

#include "CupsQueue.h"
#include "Error.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QPageSize>
#include <QScopedValueRollback>
#include <QTimer>

#include <cstdint>
#include <langinfo.h>

namespace qd {

namespace {

// The error box adds its own full stop.
QString withReason(const QString &what, QString reason)
{
    reason = reason.trimmed();
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

// The pages as PDF at 300 units per inch on the queue's paper, origin at the
// top-left of the area it can print on. A drawing that fails part-way is
// thrown away and nothing is sent.
QByteArray drawPdf(const QPageLayout &page, const PrintSeam::Drawer &draw)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(300);
    writer.setPageLayout(page);
    QPainter painter;
    if (!painter.begin(&writer))
        throw QuilldayError(QStringLiteral("The page could not be drawn"));
    draw(painter, [&] {
        if (!writer.newPage())
            throw QuilldayError(QStringLiteral("The page could not be drawn"));
    });
    painter.end();
    return pdf.data();
}

// The user's paper: that of the locale's paper category (LC_PAPER, which
// the application set from the environment at its start), A4 where it
// names none.
QPageSize usersPaper()
{
    // glibc gives the sizes in millimetres, as numbers in place of strings.
    const auto width = int(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto height = int(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    if (width <= 0 || height <= 0)
        return QPageSize(QPageSize::A4);
    // Matched to the standard size it rounds (216 x 279 mm is Letter).
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

// The paper the queue prints on. A queue that does not say (a raw queue)
// gets the user's paper with a small margin, as Qt's own printer code gives
// it.
QPageLayout pageOf(const cups::Destination &dest)
{
    if (dest.page)
        return *dest.page;
    return QPageLayout(usersPaper(), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Point);
}

} // namespace

void QtPrintSeam::print(const Drawer &draw)
{
    // Following a job lets other events run, a second Print among them.
    if (m_busy)
        throw QuilldayError(QStringLiteral("A printout is already under way"));
    const QScopedValueRollback<bool> busy(m_busy, true);

    const cups::Destination dest = cups::defaultDestination();
    const QString printer = QStringLiteral("The printer \"%1\"").arg(dest.name);
    const QByteArray pdf = drawPdf(pageOf(dest), draw);

    int job = 0;
    try {
        job = cups::submitPdf(dest.name, pdf);
    } catch (const QuilldayError &e) {
        throw QuilldayError(withReason(printer + QStringLiteral(" did not take the printout"), e.text()));
    }
    const QScopedValueRollback<QString> followedQueue(m_queue, dest.name);
    const QScopedValueRollback<int> followedJob(m_job, job);

    // The queue has the job; whether its device prints it shows only in the
    // job's state, so follow it for a while with the window still answering.
    const QDeadlineTimer deadline(m_allowed);
    cups::JobProgress progress;
    QString lostTrack;
    QEventLoop loop;
    const auto settled = [&] {
        try {
            progress = cups::jobProgress(dest.name, job);
        } catch (const QuilldayError &e) {
            lostTrack = e.text();
            return true;
        }
        return progress.state != cups::JobProgress::Waiting || deadline.hasExpired();
    };
    if (!settled()) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (settled())
                loop.quit();
        });
        poll.start(100);
        loop.exec();
    }

    if (!lostTrack.isEmpty())
        throw QuilldayError(
            withReason(printer + QStringLiteral(" took the printout but cannot say whether it printed it"), lostTrack));
    switch (progress.state) {
    case cups::JobProgress::Printed: return;
    case cups::JobProgress::Forgotten:
        throw QuilldayError(printer + QStringLiteral(" took the printout, but the printer's queue no longer knows the "
                                                     "printout; it may not have printed"));
    case cups::JobProgress::Failed:
        // A job the scheduler keeps to try again later would come out when
        // nobody expects it, after the user has been told it failed.
        cups::cancelJob(dest.name, job);
        throw QuilldayError(withReason(printer + QStringLiteral(" could not print"), progress.reason));
    case cups::JobProgress::QueueStopped:
        cups::cancelJob(dest.name, job);
        throw QuilldayError(withReason(printer + QStringLiteral(" is stopped, so nothing was printed"),
                                       progress.reason));
    case cups::JobProgress::Waiting:
        // The event loop was ended (the program is quitting): say nothing.
        if (!deadline.hasExpired())
            return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_allowed).count();
        throw QuilldayError(withReason(printer + QStringLiteral(" has not printed within %1 seconds and keeps the "
                                                                "printout in its queue")
                                                     .arg(seconds),
                                       progress.reason));
    }
}

QString QtPrintSeam::queueHoldingPrintout()
{
    if (m_job == 0)
        return QString();
    // Asked afresh: the job may have printed since it was last looked at.
    try {
        const cups::JobProgress now = cups::jobProgress(m_queue, m_job);
        if (now.state != cups::JobProgress::Waiting && now.state != cups::JobProgress::QueueStopped)
            return QString();
    } catch (const QuilldayError &) {
        // The scheduler cannot say: the printout may well be waiting still.
    }
    return m_queue;
}

} // namespace qd
