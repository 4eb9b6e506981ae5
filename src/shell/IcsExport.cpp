#include "IcsExport.h"

#include "Constants.h"
#include "Error.h"
#include "Rule.h"
#include "TextFile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qd {

namespace {

// The last date a date text can hold.
const QDate LastDate(9999, 12, 31);

std::optional<EventRule> repeating(QDate start, QByteArray rrule)
{
    if (!start.isValid() || start > LastDate)
        return std::nullopt;
    return EventRule{start, std::move(rrule)};
}

// RFC 5545 weekday codes, Sunday (1) to Saturday (7).
const char *const ByDay[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

QByteArray icsDate(QDate date)
{
    QByteArray out;
    appendDigits(out, date.year(), 4);
    appendDigits(out, date.month(), 2);
    appendDigits(out, date.day(), 2);
    return out;
}

QByteArray icsStamp(const QDateTime &stamp)
{
    const QDateTime utc = stamp.toUTC();
    const QTime t = utc.time();
    QByteArray out = icsDate(utc.date()) + 'T';
    appendDigits(out, t.hour(), 2);
    appendDigits(out, t.minute(), 2);
    appendDigits(out, t.second(), 2);
    return out + 'Z';
}

// A stable name for the line: the same bytes give the same UID in every
// export; equal lines are told apart by their turn among them.
QByteArray uidOf(QByteArrayView rawLine, int occurrence)
{
    const QByteArray hash = QCryptographicHash::hash(rawLine, QCryptographicHash::Blake2s_128).toHex();
    return hash + '-' + QByteArray::number(occurrence) + "@quillday";
}

// A TEXT value escaped as RFC 5545 says (backslash, semicolon, comma, line
// feed); other control characters, which a content line cannot hold, become
// U+FFFD.
QByteArray icsText(const QString &text)
{
    const auto plain = [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QChar(u'\\') && c != QChar(u';') && c != QChar(u',');
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return text.toUtf8();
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

// One content line with its CR LF, folded so that no line exceeds 75 octets
// and no fold falls inside a UTF-8 sequence.
void appendContentLine(QByteArray &out, QByteArrayView line)
{
    // The first physical line holds 75 octets, each continuation a blank and 74.
    qsizetype pos = 0;
    qsizetype room = 75;
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        while (cut > pos + 1 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut; // never inside a UTF-8 sequence
        out += line.sliced(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = 74;
    }
    out += line.sliced(pos);
    out += "\r\n";
}

} // namespace

std::optional<EventRule> eventRuleOf(const Rule &rule, const DateForms &forms, QDate from)
{
    // Weekdays and months are found by the rule's own matching, so the event
    // has exactly the dates on which the record is due.
    switch (rule.kind) {
    case RuleKind::Once: {
        // Due where the parameter equals the date text, so a date written in
        // another form is due on no date at all.
        const QString parameter = decodeLine(rule.parameter);
        const std::optional<QDate> date = forms.parseDate(parameter);
        if (!date || forms.dateText(*date) != parameter)
            return std::nullopt;
        return EventRule{*date, {}};
    }
    case RuleKind::Daily:
        return repeating(from, "FREQ=DAILY");
    case RuleKind::Weekly: {
        QByteArray days;
        std::optional<QDate> start;
        for (int weekday = 1; weekday <= 7; ++weekday) {
            const QDate first = from.addDays((weekday - DateForms::weekdayOf(from) + 7) % 7);
            if (!fallsOn(rule, DayTarget(first, forms)))
                continue;
            days += (days.isEmpty() ? "" : ",") + QByteArray(ByDay[weekday - 1]);
            if (!start || first < *start)
                start = first;
        }
        if (!start)
            return std::nullopt;
        return repeating(*start, "FREQ=WEEKLY;BYDAY=" + days);
    }
    case RuleKind::Monthly:
        for (int month = 1; month <= 12; ++month) {
            if (!fallsOn(rule, DayTarget(QDate(1, month, 1), forms)))
                continue;
            const QDate start = from.month() == month ? from
                                : from.month() < month ? QDate(from.year(), month, 1)
                                                       : QDate(from.year() + 1, month, 1);
            return repeating(start, "FREQ=DAILY;BYMONTH=" + QByteArray::number(month));
        }
        return std::nullopt;
    case RuleKind::Yearly: {
        const QDate date = rule.yearly;
        // The first year from then on that has the day: 29 February waits
        // for a leap year.
        int year = from.year();
        while (year <= LastDate.year() && (!QDate(year, date.month(), date.day()).isValid() ||
                                           QDate(year, date.month(), date.day()) < from))
            ++year;
        return repeating(QDate(year, date.month(), date.day()),
                         "FREQ=YEARLY;BYMONTH=" + QByteArray::number(date.month()) +
                             ";BYMONTHDAY=" + QByteArray::number(date.day()));
    }
    }
    return std::nullopt;
}

IcsCalendar exportIcs(const RawLines &lines, const DateForms &forms, const QDateTime &stamp, QDate from)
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
    // Views into the lines, which outlive the export.
    std::unordered_map<std::string_view, int> seen;
    QByteArray line; // one content line, built in place
    seen.reserve(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView raw = lines.bytes(i);
        const RecordView record = viewRecord(raw);
        std::optional<EventRule> rule;
        try {
            if (const std::optional<Rule> read = readRule(record, forms))
                rule = eventRuleOf(*read, forms, from);
        } catch (const QuilldayError &) {
            // A parameter that does not convert: due on no date.
        }
        if (!rule) {
            cal.leftOut.push_back(i);
            continue;
        }
        const int occurrence = ++seen[std::string_view(raw.data(), size_t(raw.size()))];
        auto property = [&out, &line](const char *name, const QByteArray &value) {
            line.resize(0); // keeps its room
            line += name;
            line += value;
            appendContentLine(out, line);
        };
        appendContentLine(out, "BEGIN:VEVENT");
        property("UID:", uidOf(raw, occurrence));
        appendContentLine(out, dtstamp);
        property("DTSTART;VALUE=DATE:", icsDate(rule->start));
        if (!rule->rrule.isEmpty())
            property("RRULE:", rule->rrule);
        property("SUMMARY:", icsText(decodeLine(record.text())));
        // A reminder, not an appointment: it does not make the day busy.
        appendContentLine(out, "TRANSP:TRANSPARENT");
        appendContentLine(out, "END:VEVENT");
    }
    appendContentLine(out, "END:VCALENDAR");
    return cal;
}

} // namespace qd
