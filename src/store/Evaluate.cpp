// SPDX-License-Identifier: GPL-3.0-or-later
#include "Evaluate.h"

#include "Charset.h"
#include "Error.h"
#include "Rule.h"
#include "TextFile.h"

#include <algorithm>

namespace qd {

namespace {

// Turns raw lines into rules one record at a time and tests each rule against dates. A single date
// goes through evaluateLines, which takes its lines from a callback, so lines in memory and a file
// read in blocks share one pass. evaluateDays instead keeps the rules it has read and runs them
// over the whole span. Either way a record that throws ends the reading, and the records before it
// still count.
const QDate LastDate(9999, 12, 31);

// What one record gives on a date: its text when it falls on it, else a
// notice when a later date of it is near enough. ahead holds the days after
// the date.
Q_ALWAYS_INLINE void judgeDay(const Rule &rule, int raw, const DayTarget &day, DayTargets &ahead, Evaluation &ev)
{
    QStringList &matches = ev.matches;
    std::vector<Notice> &notices = ev.notices;
    if (fallsOn(rule, day)) {
        matches.append(shownText(rule, rule.text, day.date));
        ev.matchRaws.push_back(raw);
    } else if (rule.hasNotice()) {
        // The text is built for the due date, not for the date asked about: with 3 days left on 10
        // May, shownText gets 13 May.
        if (const std::optional<int> days = noticeDays(rule, ahead))
            notices.push_back({shownText(rule, rule.text, day.date.addDays(*days)), *days, raw});
    }
}

void sortNotices(std::vector<Notice> &notices)
{
    // Notices arrive in file order, so a stable sort is what keeps that order among those with
    // equal daysLeft.
    std::stable_sort(notices.begin(), notices.end(),
                     [](const Notice &a, const Notice &b) { return a.daysLeft < b.daysLeft; });
}

// One pass over the lines that forEach hands out, in file order.
template <class ForEach>
Evaluation evaluateLines(ForEach &&forEach, qsizetype expected, QDate date, const DateForms &forms, Listing listing,
                         qsizetype enough = -1)
{
    const DayTarget target(date, forms);
    DayTargets ahead(date.addDays(1), MaxNotice, forms);
    Evaluation ev;
    if (listing != Listing::None)
        ev.listed.reserve(size_t(expected));
    // One Rule serves every line, so the steps below rely on readRule leaving nothing of the
    // previous record in it.
    Rule rule;
    forEach([&](int i, QByteArrayView line) {
        const RecordView record = viewRecord(line);
        try {
            if (!readRule(record, forms, rule))
                return true;
        } catch (const QuilldayError &e) {
            ev.error = e.text();
            ev.errorRaw = i;
            return false;
        }
        if (rule.extrasState == ExtrasState::Bad)
            ev.problems.push_back({i, extrasProblem(rule)});
        judgeDay(rule, i, target, ahead, ev);
        if (listing != Listing::None)
            ev.listed.push_back({listing == Listing::Build ? displayLine(rule, rule.text, forms) : QString(), i});
        // Each record adds at most one match or one notice, so the sum cannot jump past enough and
        // a test for equality will do. The default of -1 never equals a sum, so every line is
        // read.
        return ev.matches.size() + qsizetype(ev.notices.size()) != enough;
    });
    sortNotices(ev.notices);
    return ev;
}

} // namespace

QString noticeLine(const Notice &notice)
{
    // Qt has no words of the locale for this; these are the program's own.
    const QString when = notice.daysLeft == 1 ? QStringLiteral("tomorrow")
                                              : QStringLiteral("in %1 days").arg(notice.daysLeft);
    return when + QStringLiteral(": ") + notice.text;
}

Evaluation evaluate(const RawLines &rawLines, QDate date, const DateForms &forms, Listing listing)
{
    auto forEach = [&rawLines](auto &&line) {
        for (int i = 0; i < rawLines.size(); ++i) {
            if (!line(i, rawLines.bytes(i)))
                return;
        }
    };
    return evaluateLines(forEach, rawLines.size(), date, forms, listing);
}

Evaluation evaluateFile(const QString &path, QDate date, const DateForms &forms, Listing listing, qsizetype enough)
{
    auto forEach = [&path](auto &&line) { forEachLineOfFile(path, line); };
    return evaluateLines(forEach, 0, date, forms, listing, enough);
}

Evaluation evaluate(const QStringList &rawLines, QDate date, const DateForms &forms, Listing listing)
{
    return evaluate(RawLines(rawLines), date, forms, listing);
}

DaysEvaluation evaluateDays(const RawLines &rawLines, QDate first, int count, const DateForms &forms)
{
    DaysEvaluation out;
    // Lines of unknown kind are skipped, so a position in records is not a line number; raw keeps
    // the real one.
    struct ReadRecord {
        int raw;
        Rule rule;
    };
    std::vector<ReadRecord> records;
    records.reserve(size_t(rawLines.size()));
    for (int i = 0; i < rawLines.size(); ++i) {
        const RecordView record = viewRecord(rawLines.bytes(i));
        Rule rule;
        try {
            if (!readRule(record, forms, rule))
                continue;
        } catch (const QuilldayError &e) {
            out.error = e.text();
            out.errorRaw = i;
            break;
        }
        if (rule.extrasState == ExtrasState::Bad)
            out.problems.push_back({i, extrasProblem(rule)});
        records.push_back({i, rule});
    }

    // Cuts the run at LastDate: from 30 December 9999 a count of 5 becomes 2. A negative count, or
    // a first date past the end, becomes 0, which must happen before count is used as a size.
    count = int(std::max<qint64>(0, std::min<qint64>(count, first.daysTo(LastDate) + 1)));
    const QDate last = first.addDays(count - 1);

    // The notices of the run, each record's at once: from each of its dates
    // back over its notice, to the day after its date before (which shows
    // the message itself, and no notice). One pass over its dates instead
    // of a look ahead on every day.
    std::vector<std::vector<Notice>> notices(static_cast<size_t>(count));
    for (const ReadRecord &r : records) {
        if (!r.rule.hasNotice())
            continue;
        const int reach = r.rule.extras.notice;
        std::optional<QDate> previous;
        // The search runs reach days past last, because a date just after the run still gives
        // notice inside it. For 1 to 7 May with a reach of 3, a date on 9 May gives notice on 6
        // and 7 May.
        for (std::optional<QDate> date = firstDateFrom(r.rule, first, forms, last.addDays(reach)); date;
             date = firstDateFrom(r.rule, date->addDays(1), forms, last.addDays(reach))) {
            // With dates on 4 and 6 May and a reach of 3, the second starts at 5 May, not 3 May,
            // so a record gives one notice a day at most. Keeping from at or after first, and to
            // at or before last, also keeps the index into notices in range.
            QDate from = std::max(previous ? previous->addDays(1) : first, date->addDays(-reach));
            const QDate to = std::min(date->addDays(-1), last);
            if (from <= to) {
                const QString text = shownText(r.rule, r.rule.text, *date);
                for (QDate d = from; d <= to; d = d.addDays(1))
                    notices[size_t(first.daysTo(d))].push_back({text, int(d.daysTo(*date)), r.raw});
            }
            previous = date;
        }
    }

    DayTargets days(first, count, forms);
    out.days.reserve(size_t(count));
    for (int d = 0; d < count; ++d) {
        const DayTarget &day = days.at(first.addDays(d));
        EvaluatedDay messages{day.date, {}, {}, std::move(notices[size_t(d)])};
        for (const ReadRecord &r : records) {
            if (fallsOn(r.rule, day)) {
                messages.matches.append(shownText(r.rule, r.rule.text, day.date));
                messages.matchRaws.push_back(r.raw);
            }
        }
        sortNotices(messages.notices);
        out.days.push_back(std::move(messages));
    }
    return out;
}

std::optional<QString> displayLine(QByteArrayView rawLine, const DateForms &forms)
{
    const RecordView record = viewRecord(rawLine);
    Rule rule;
    // Nothing is caught here, unlike in the passes above: a parameter that does not convert
    // reaches the caller as an exception.
    if (!readRule(record, forms, rule))
        return std::nullopt;
    return displayLine(rule, rule.text, forms);
}

std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms)
{
    return displayLine(encodeText(rawLine.toString()), forms);
}

} // namespace qd
