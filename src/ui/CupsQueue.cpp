#include "CupsQueue.h"

#include "Error.h"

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

// The keywords of a reasons attribute, "none" left out.
QString keywords(ipp_t *response, const char *name)
{
    QStringList out;
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const QString k = QString::fromUtf8(ippGetString(a, i, nullptr)); k != QLatin1String("none"))
                out << k;
    return out.join(QStringLiteral(", "));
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

} // namespace

Destination defaultDestination()
{
    std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        throw QuilldayError(QStringLiteral("There is no default printer to print on"));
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
    if (job == 0)
        throw QuilldayError(lastError());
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
    // A scheduler that keeps no job history forgets a job as soon as it has
    // ended; it keeps every job that has not.
    if (!j) {
        out.state = JobProgress::Printed;
        return out;
    }
    out.reason = text(j.get(), "job-printer-state-message");
    if (out.reason.isEmpty())
        out.reason = text(j.get(), "job-state-message");
    const QString reasons = keywords(j.get(), "job-state-reasons");
    if (out.reason.isEmpty())
        out.reason = reasons;

    switch (enumValue(j.get(), "job-state")) {
    case IPP_JSTATE_COMPLETED: out.state = JobProgress::Printed; return out;
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED: out.state = JobProgress::Failed; return out;
    case IPP_JSTATE_HELD:
        // Held because it was asked for (a queue that holds every job until
        // it is released) is waiting; held by the scheduler after the
        // device failed is not.
        out.state = reasons.contains(QLatin1String("job-hold-until-specified")) ? JobProgress::Waiting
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
        out.reason = text(p.get(), "printer-state-message");
        if (out.reason.isEmpty())
            out.reason = keywords(p.get(), "printer-state-reasons");
    }
    return out;
}

void cancelJob(const QString &queue, int job)
{
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
}

} // namespace qd::cups
