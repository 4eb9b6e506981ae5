#include "IcsExport.h"

#include "Constants.h"
#include "Convert.h"
#include "Error.h"
#include "MessageFile.h"
#include "TextFile.h"

#include <QCryptographicHash>
#include <QHash>

namespace qd {

namespace {

const QDate FirstDate(1, 1, 1);

// RFC 5545 weekday codes, Sunday (1) to Saturday (7).
const char *const ByDay[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

QByteArray icsDate(QDate date)
{
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day()).toLatin1();
}

QByteArray icsStamp(const QDateTime &stamp)
{
    const QDateTime utc = stamp.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()).toLatin1();
}

// A stable name for the line: the same bytes give the same UID in every
// export; equal lines are told apart by their turn among them.
QByteArray uidOf(QByteArrayView rawLine, int occurrence)
{
    const QByteArray hash = QCryptographicHash::hash(rawLine, QCryptographicHash::Sha256).toHex().left(32);
    return hash + '-' + QByteArray::number(occurrence) + "@quillday";
}

} // namespace

std::optional<EventRule> eventRuleOf(QByteArrayView rawLine, const DateForms &forms)
{
    const Record r = parseRecord(decodeLine(rawLine));
    // The conversions and comparisons below are the evaluation's own: the
    // event has exactly the dates on which the record is due.
    switch (r.kind.unicode()) {
    case u'N': {
        // Due where the parameter equals the date text, so a date written in
        // another form is due on no date at all.
        const std::optional<QDate> date = forms.parseDate(r.parameter);
        if (!date || forms.dateText(*date) != r.parameter)
            return std::nullopt;
        return EventRule{*date, {}};
    }
    case u'D':
        return EventRule{FirstDate, "FREQ=DAILY"};
    case u'W': {
        const QString wanted = asciiUpper(r.parameter);
        QByteArray days;
        std::optional<QDate> start;
        for (int weekday = 1; weekday <= 7; ++weekday) {
            if (asciiUpper(forms.shortDayName(weekday)) != wanted)
                continue;
            days += (days.isEmpty() ? "" : ",") + QByteArray(ByDay[weekday - 1]);
            const QDate first = FirstDate.addDays((weekday - DateForms::weekdayOf(FirstDate) + 7) % 7);
            if (!start || first < *start)
                start = first;
        }
        if (!start)
            return std::nullopt;
        return EventRule{*start, "FREQ=WEEKLY;BYDAY=" + days};
    }
    case u'M': {
        try {
            StrToInt(r.parameter);
        } catch (const QuilldayError &) {
            return std::nullopt;
        }
        // Due where the parameter equals the month number as text.
        for (int month = 1; month <= 12; ++month) {
            if (r.parameter == QString::number(month))
                return EventRule{QDate(1, month, 1), "FREQ=DAILY;BYMONTH=" + QByteArray::number(month)};
        }
        return std::nullopt;
    }
    case u'Y': {
        const std::optional<QDate> date = forms.parseDate(r.parameter);
        if (!date)
            return std::nullopt;
        // 29 February first falls in year 4; every other day in year 1.
        int year = 1;
        while (!QDate(year, date->month(), date->day()).isValid())
            ++year;
        return EventRule{QDate(year, date->month(), date->day()),
                         "FREQ=YEARLY;BYMONTH=" + QByteArray::number(date->month()) +
                             ";BYMONTHDAY=" + QByteArray::number(date->day())};
    }
    default:
        return std::nullopt;
    }
}

QByteArray icsText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1StringView("\\\\"); break;
        case u';': escaped += QLatin1StringView("\\;"); break;
        case u',': escaped += QLatin1StringView("\\,"); break;
        case u'\n': escaped += QLatin1StringView("\\n"); break;
        case u'\t': escaped += c; break;
        default:
            escaped += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return escaped.toUtf8();
}

void appendContentLine(QByteArray &out, QByteArrayView line)
{
    // The first physical line holds 75 octets, each continuation a blank and 74.
    qsizetype pos = 0;
    qsizetype room = 75;
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        while (cut > pos && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut; // never inside a UTF-8 sequence
        out += line.sliced(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = 74;
    }
    out += line.sliced(pos);
    out += "\r\n";
}

IcsCalendar exportIcs(const RawLines &lines, const DateForms &forms, const QDateTime &stamp)
{
    IcsCalendar cal;
    QByteArray &out = cal.bytes;
    out.reserve(lines.size() * 260 + 200);
    appendContentLine(out, "BEGIN:VCALENDAR");
    appendContentLine(out, "VERSION:2.0");
    appendContentLine(out, "PRODID:-//Quillday//Quillday " + Version.toLatin1() + "//EN");
    appendContentLine(out, "CALSCALE:GREGORIAN");
    appendContentLine(out, "X-WR-CALNAME:Quillday");

    const QByteArray dtstamp = "DTSTAMP:" + icsStamp(stamp);
    QHash<QByteArray, int> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView raw = lines.bytes(i);
        const std::optional<EventRule> rule = eventRuleOf(raw, forms);
        if (!rule) {
            cal.leftOut.push_back(i);
            continue;
        }
        const int occurrence = ++seen[raw.toByteArray()];
        appendContentLine(out, "BEGIN:VEVENT");
        appendContentLine(out, "UID:" + uidOf(raw, occurrence));
        appendContentLine(out, dtstamp);
        appendContentLine(out, "DTSTART;VALUE=DATE:" + icsDate(rule->start));
        if (!rule->rrule.isEmpty())
            appendContentLine(out, "RRULE:" + rule->rrule);
        appendContentLine(out, "SUMMARY:" + icsText(parseRecord(decodeLine(raw)).text));
        // A reminder, not an appointment: it does not make the day busy.
        appendContentLine(out, "TRANSP:TRANSPARENT");
        appendContentLine(out, "END:VEVENT");
        ++cal.events;
    }
    appendContentLine(out, "END:VCALENDAR");
    return cal;
}

} // namespace qd
