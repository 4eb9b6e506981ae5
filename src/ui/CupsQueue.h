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
// included, as every CUPS program sees it).
Destination defaultDestination();

// Creates a job without a title of its own and sends the PDF as its only
// document. Returns the job's id. A job created but not completely sent is
// cancelled before the error is thrown.
int submitPdf(const QString &queue, const QByteArray &pdf);

struct JobProgress {
    enum State {
        Waiting,        // pending or printing, or held on purpose
        Printed,        // completed
        Failed,         // aborted, cancelled, stopped, or held by a failure
        QueueStopped,   // pending on a queue that is stopped
    } state = Waiting;
    QString reason; // CUPS's text for the job's or the queue's condition
};

JobProgress jobProgress(const QString &queue, int job);

// Takes the job out of the queue; errors are ignored, the job's failure
// is what gets reported.
void cancelJob(const QString &queue, int job);

} // namespace qd::cups
