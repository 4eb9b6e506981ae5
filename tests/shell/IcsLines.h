// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading an iCalendar export in the shell tests: its physical lines and their
// shape, its content lines unfolded, and the events with the properties the
// tests look at. Qt Core only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace qd::testing {

// The physical lines, without their line ends.
inline QList<QByteArray> physicalLines(const QByteArray &ics)
{
    QList<QByteArray> out = ics.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &l : out) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return out;
}

// What is wrong with the shape of the lines, or nothing: every physical line
// ends with CR LF (no CR or LF stands alone), has at most 75 octets and is
// whole UTF-8 on its own.
inline QByteArray lineShapeFault(const QByteArray &ics)
{
    if (!ics.endsWith("\r\n"))
        return "the last line does not end with CR LF";
    if (ics.count('\r') != ics.count("\r\n"))
        return "a CR without an LF after it";
    if (ics.count('\n') != ics.count("\r\n"))
        return "an LF without a CR before it";
    const QList<QByteArray> lines = physicalLines(ics);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray where = "line " + QByteArray::number(i + 1) + ": " + lines[i];
        if (lines[i].size() > 75)
            return QByteArray::number(lines[i].size()) + " octets on " + where;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(lines[i]);
        Q_UNUSED(decoded);
        if (utf8.hasError())
            return "not whole UTF-8 on " + where;
    }
    return {};
}

// The content lines, unfolded.
inline QList<QByteArray> contentLines(const QByteArray &ics)
{
    QByteArray unfolded = ics;
    unfolded.replace("\r\n ", "");
    QList<QByteArray> out = unfolded.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &l : out)
        l.chop(1); // the CR
    return out;
}

// An event's UID, DTSTART line (whole), RRULE value and SUMMARY value, the
// last two still escaped.
struct Event {
    QByteArray uid, dtstart, rrule, summary;
};

inline QList<Event> eventsOf(const QByteArray &ics)
{
    QList<Event> events;
    for (const QByteArray &line : contentLines(ics)) {
        if (line == "BEGIN:VEVENT")
            events.append(Event{});
        else if (line.startsWith("UID:"))
            events.last().uid = line.mid(4);
        else if (line.startsWith("DTSTART"))
            events.last().dtstart = line;
        else if (line.startsWith("RRULE:"))
            events.last().rrule = line.mid(6);
        else if (line.startsWith("SUMMARY:"))
            events.last().summary = line.mid(8);
    }
    return events;
}

} // namespace qd::testing
