// SPDX-License-Identifier: GPL-3.0-or-later
#include "CupsQueue.h"

#include "Error.h"

#include <QHash>
#include <QPageSize>
#include <QSizeF>
#include <QStringList>

#include <cups/cups.h>

#include <memory>

namespace qd::cups {

namespace {

QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }

struct DestFree {
    void operator()(cups_dest_t *d) const { cupsFreeDests(1, d); }
};
struct InfoFree {
    void operator()(cups_dinfo_t *i) const { cupsFreeDestInfo(i); }
};
struct IppFree {
    void operator()(ipp_t *p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

QString text(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_TEXT);
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed() : QString();
}

// What the scheduler's reason keywords mean, in words. Keywords that say no
// more than the state itself (a job being printed, a cancelled job being
// taken down) have none; one not listed here is shown as the queue gives it.
QString sentenceFor(const QString &keyword)
{
    static const QHash<QString, QString> sentences = {
        // Why a job is held, stopped or ended.
        {QStringLiteral("job-hold-until-specified"), QStringLiteral("the queue holds the printout until someone releases it")},
        {QStringLiteral("cups-held-for-authentication"), QStringLiteral("the queue holds the printout until someone signs in for it")},
        {QStringLiteral("job-password-wait"), QStringLiteral("the queue holds the printout until someone gives its password")},
        {QStringLiteral("job-canceled-by-user"), QStringLiteral("the printout was cancelled in its queue")},
        {QStringLiteral("job-canceled-by-operator"), QStringLiteral("an operator cancelled the printout")},
        {QStringLiteral("job-canceled-at-device"), QStringLiteral("the printout was cancelled at the printer")},
        {QStringLiteral("aborted-by-system"), QStringLiteral("the printer's queue gave up on the printout")},
        {QStringLiteral("printer-stopped"), QStringLiteral("the printer is stopped")},
        {QStringLiteral("printer-stopped-partly"), QStringLiteral("the printer is partly stopped")},
        {QStringLiteral("resources-are-not-ready"), QStringLiteral("the printer is not ready")},
        {QStringLiteral("document-format-error"), QStringLiteral("the printer could not read the printout")},
        {QStringLiteral("document-unprintable-error"), QStringLiteral("the printer could not print the printout")},
        {QStringLiteral("document-access-error"), QStringLiteral("the queue could not read the printout")},
        {QStringLiteral("unsupported-document-format"), QStringLiteral("the printer cannot print this kind of document")},
        {QStringLiteral("document-format-not-supported"), QStringLiteral("the printer cannot print this kind of document")},
        {QStringLiteral("job-data-insufficient"), QStringLiteral("the printout did not reach the queue whole")},
        {QStringLiteral("submission-interrupted"), QStringLiteral("the printout was cut off on its way to the queue")},
        {QStringLiteral("job-completed-with-errors"), QStringLiteral("the printout ended with errors")},
        {QStringLiteral("job-completed-with-warnings"), QStringLiteral("the printout ended with warnings")},
        // The printer's own condition.
        {QStringLiteral("paused"), QStringLiteral("it has been stopped")},
        {QStringLiteral("moving-to-paused"), QStringLiteral("it is being stopped")},
        {QStringLiteral("media-empty"), QStringLiteral("it is out of paper")},
        {QStringLiteral("media-needed"), QStringLiteral("it needs paper")},
        {QStringLiteral("media-low"), QStringLiteral("it is running out of paper")},
        {QStringLiteral("media-jam"), QStringLiteral("paper is jammed in it")},
        {QStringLiteral("toner-empty"), QStringLiteral("it is out of toner")},
        {QStringLiteral("toner-low"), QStringLiteral("its toner is low")},
        {QStringLiteral("marker-supply-empty"), QStringLiteral("it is out of ink or toner")},
        {QStringLiteral("marker-supply-low"), QStringLiteral("its ink or toner is low")},
        {QStringLiteral("door-open"), QStringLiteral("a door of it is open")},
        {QStringLiteral("cover-open"), QStringLiteral("its cover is open")},
        {QStringLiteral("input-tray-missing"), QStringLiteral("a paper tray is missing")},
        {QStringLiteral("output-tray-missing"), QStringLiteral("its output tray is missing")},
        {QStringLiteral("output-area-full"), QStringLiteral("its output tray is full")},
        {QStringLiteral("offline"), QStringLiteral("it is offline")},
        {QStringLiteral("shutdown"), QStringLiteral("it is switched off")},
        {QStringLiteral("connecting-to-device"), QStringLiteral("its queue is still connecting to it")},
        {QStringLiteral("timed-out"), QStringLiteral("it did not answer in time")},
        {QStringLiteral("spool-area-full"), QStringLiteral("its queue has no room left")},
        {QStringLiteral("cups-missing-filter"), QStringLiteral("a program its queue needs is missing")},
        {QStringLiteral("cups-insecure-filter"), QStringLiteral("a program its queue needs is not installed safely")},
        {QStringLiteral("other"), QStringLiteral("it reports a fault it does not name")},
    };
    static const QStringList sayNothing = {
        QStringLiteral("none"), QStringLiteral("processing-to-stop-point"), QStringLiteral("job-incoming"),
        QStringLiteral("job-queued"), QStringLiteral("job-queued-for-marker"), QStringLiteral("job-printing"),
        QStringLiteral("job-transforming"), QStringLiteral("queued-in-device"),
        QStringLiteral("job-completed-successfully"), QStringLiteral("job-printed-successfully")};
    if (sayNothing.contains(keyword))
        return QString();
    if (const auto s = sentences.constFind(keyword); s != sentences.cend())
        return *s;
    // A printer's reasons may carry how grave they are: media-empty-error.
    for (const QLatin1String grade : {QLatin1String("-error"), QLatin1String("-warning"), QLatin1String("-report")})
        if (keyword.endsWith(grade))
            if (const auto s = sentences.constFind(keyword.chopped(grade.size())); s != sentences.cend())
                return *s;
    return QStringLiteral("the printer's queue reports \"%1\"").arg(keyword);
}

// The reasons of a reasons attribute as sentences, those that add nothing
// left out.
QString reasons(ipp_t *response, const char *name)
{
    QStringList out;
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const QString s = sentenceFor(QString::fromUtf8(ippGetString(a, i, nullptr)));
                !s.isEmpty() && !out.contains(s))
                out << s;
    return out.join(QStringLiteral("; "));
}

// What a queue or its printer says of its condition: its own message when it
// has one, else its reasons.
QString condition(ipp_t *printer)
{
    const QString message = text(printer, "printer-state-message");
    return message.isEmpty() ? reasons(printer, "printer-state-reasons") : message;
}

bool hasKeyword(ipp_t *response, const char *name, const char *keyword)
{
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (qstrcmp(ippGetString(a, i, nullptr), keyword) == 0)
                return true;
    return false;
}

int enumValue(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ENUM);
    return a ? ippGetInteger(a, 0) : 0;
}

// One IPP request to the scheduler about a job or a queue; throws when the
// scheduler does not answer it, and gives none when it knows no such job or
// queue.
Ipp ask(ipp_op_t op, const char *uriAttribute, const QByteArray &resource, const std::vector<const char *> &wanted)
{
    ipp_t *request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "%s",
                     resource.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriAttribute, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(wanted.size()), nullptr,
                  wanted.data());
    Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return nullptr;
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw QuilldayError(lastError());
    return response;
}

// Whether the scheduler takes a connection at all. Asked on a connection of
// its own: what libcups reports after a failed request depends on whether it
// had reached the scheduler before.
bool schedulerAnswers()
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

} // namespace

Destination defaultDestination()
{
    std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest) {
        if (!schedulerAnswers())
            throw QuilldayError(QStringLiteral("The print service does not answer (CUPS at \"%1\")")
                                    .arg(QString::fromUtf8(cupsServer())));
        // LPDEST or PRINTER named a queue that the scheduler does not know.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            if (const char *named = cupsGetDefault2(CUPS_HTTP_DEFAULT))
                throw QuilldayError(
                    QStringLiteral("There is no printer named \"%1\" to print on").arg(QString::fromUtf8(named)));
        throw QuilldayError(QStringLiteral("There is no default printer to print on"));
    }
    Destination out;
    out.name = QString::fromUtf8(dest->name);

    std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        throw QuilldayError(QStringLiteral("The printer \"%1\" cannot be used: %2").arg(out.name, lastError()));
    cups_size_t size{};
    if (!cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
        size.width <= 0 || size.length <= 0)
        return out;
    // CUPS gives sizes and margins in hundredths of a millimetre.
    const QPageSize paper(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter);
    const QMarginsF margins(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
    out.page = QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    return out;
}

int submitPdf(const QString &queue, const QByteArray &pdf)
{
    const QByteArray name = queue.toUtf8();
    // No title: the scheduler names the job as it names any untitled one.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), nullptr, 0, nullptr);
    if (job == 0) {
        if (cupsLastError() != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            throw QuilldayError(lastError());
        // The administrator's reason, when there is one (cupsreject -r).
        const Ipp p = ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + name,
                          {"printer-state-message", "printer-state-reasons"});
        const QString why = p ? condition(p.get()) : QString();
        throw QuilldayError(why.isEmpty() ? QStringLiteral("it is not accepting printouts")
                                          : QStringLiteral("it is not accepting printouts (%1)").arg(why));
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, nullptr, CUPS_FORMAT_PDF, 1) ==
                    HTTP_STATUS_CONTINUE &&
                cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so that the
    // connection is left ready for the next request.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    sent = sent && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!sent) {
        const QString why = lastError();
        cancelJob(queue, job);
        throw QuilldayError(why);
    }
    return job;
}

JobProgress jobProgress(const QString &queue, int job)
{
    const Ipp j = ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "/jobs/" + QByteArray::number(job),
                      {"job-state", "job-state-reasons", "job-printer-state-message", "job-state-message"});
    JobProgress out;
    // The scheduler forgets a job when its queue is deleted, and one that
    // keeps no job history forgets every job as soon as it has ended,
    // printed or not.
    if (!j) {
        out.state = JobProgress::Forgotten;
        return out;
    }
    out.reason = text(j.get(), "job-printer-state-message");
    if (out.reason.isEmpty())
        out.reason = text(j.get(), "job-state-message");
    if (out.reason.isEmpty())
        out.reason = reasons(j.get(), "job-state-reasons");

    switch (enumValue(j.get(), "job-state")) {
    case IPP_JSTATE_COMPLETED: out.state = JobProgress::Printed; return out;
    case IPP_JSTATE_STOPPED:
        out.state = JobProgress::Failed;
        if (out.reason.isEmpty())
            out.reason = QStringLiteral("the printout was stopped in its queue");
        return out;
    case IPP_JSTATE_CANCELED:
        out.state = JobProgress::Failed;
        if (out.reason.isEmpty())
            out.reason = QStringLiteral("the printout was cancelled in its queue");
        return out;
    case IPP_JSTATE_ABORTED:
        out.state = JobProgress::Failed;
        if (out.reason.isEmpty())
            out.reason = QStringLiteral("the printer's queue gave up on the printout");
        return out;
    case IPP_JSTATE_HELD:
        // Held because it was asked for (a queue that holds every job until
        // it is released) is waiting; held by the scheduler after the
        // device failed is not.
        out.state = hasKeyword(j.get(), "job-state-reasons", "job-hold-until-specified") ? JobProgress::Waiting
                                                                                          : JobProgress::Failed;
        return out;
    default: break;
    }

    // Pending or printing: a job on a stopped queue waits for someone to
    // start the queue again.
    const Ipp p = ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + queue.toUtf8(),
                      {"printer-state", "printer-state-message", "printer-state-reasons"});
    if (!p)
        throw QuilldayError(QStringLiteral("The queue is gone"));
    if (enumValue(p.get(), "printer-state") == IPP_PSTATE_STOPPED) {
        out.state = JobProgress::QueueStopped;
        out.reason = condition(p.get());
    }
    return out;
}

void cancelJob(const QString &queue, int job)
{
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
}

} // namespace qd::cups
