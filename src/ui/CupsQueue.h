// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The default CUPS queue, reached through libcups: its page, handing it a
// PDF document, and asking how the job is getting on. Every call blocks until
// the scheduler answers; failures are QuilldayError with CUPS's own reason.
#include <QPageLayout>
#include <QString>

#include <optional>

namespace qd::cups {

struct Destination {
    QString name;
    // The queue's default paper, its margins the area it can print on; none
    // when the queue does not say (a raw queue).
    std::optional<QPageLayout> page;
};

// The default destination of this user (lpoptions, LPDEST and PRINTER
// included, as every CUPS program sees it). Throws when there is none, saying
// why: the print service does not answer, LPDEST or PRINTER names a queue
// that does not exist, or no default is set.
Destination defaultDestination();

// Creates a job without a title of its own and sends the PDF as its only
// document. Returns the job's id. A job created but not completely sent is
// cancelled before the error is thrown; a queue that takes no jobs is
// reported with the administrator's reason.
int submitPdf(const QString &queue, const QByteArray &pdf);

struct JobProgress {
    enum State {
        Waiting,        // pending or printing, or held on purpose
        Printed,        // completed
        Failed,         // aborted, cancelled, stopped, or held by a failure
        QueueStopped,   // pending on a queue that is stopped
        Forgotten,      // the scheduler no longer knows the job: it may or may not have printed
    } state = Waiting;
    // The job's or the queue's own message when it has one, else a sentence
    // for each of the reasons the scheduler gives.
    QString reason;
};

JobProgress jobProgress(const QString &queue, int job);

// Takes the job out of the queue; errors are ignored, the job's failure
// is what gets reported.
void cancelJob(const QString &queue, int job);

} // namespace qd::cups
