#include "Evaluate.h"

#include "Convert.h"
#include "Error.h"
#include "Constants.h"
#include "MessageFile.h"

#include <QtAlgorithms>

#include <algorithm>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qd {

namespace {

// The per-date values every record is compared with, worked out once.
struct Target {
    QDate date;
    QString dateText;
    QString weekdayUpper;
    QString monthText;
};

// A record read in place: the same fields as parseRecord gives, without
// copying them out of the line.
struct RecordView {
    QChar kind;
    QStringView parameter;
    QStringView text;
};

// The first separator at or after `from`, or -1. Lines are short, so this
// beats the general search, whose set-up costs more than the scan.
qsizetype findSep(QStringView line, qsizetype from)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(line.data());
    const qsizetype n = line.size();
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i sep = _mm_set1_epi16(short(FieldSep));
    for (; i + 8 <= n; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned hit = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, sep)));
        if (hit)
            return i + qCountTrailingZeroBits(hit) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == FieldSep)
            return i;
    }
    return -1;
}

RecordView viewRecord(QStringView line)
{
    RecordView r;
    const qsizetype first = findSep(line, 0);
    const QStringView rule = first < 0 ? line : line.first(first);
    if (!rule.isEmpty()) {
        QChar k = rule[0];
        if (k >= QChar(u'a') && k <= QChar(u'z'))
            k = QChar(char16_t(k.unicode() - 32));
        r.kind = k;
        r.parameter = rule.sliced(1);
    }
    if (first >= 0) {
        const qsizetype second = findSep(line, first + 1);
        r.text = line.sliced(first + 1, (second < 0 ? line.size() : second) - first - 1);
    }
    return r;
}

// One allocation per display line; there is one for every record.
QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView p : parts)
        size += p.size();
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (QStringView p : parts) {
        std::copy(p.begin(), p.end(), dst);
        dst += p.size();
    }
    return out;
}

bool equalsAsciiUpper(QStringView text, const QString &upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != upper[i].unicode())
            return false;
    }
    return true;
}

qint32 monthNumber(QStringView parameter)
{
    // Plain digits convert directly; anything else (blanks, signs, "$" hex,
    // errors) goes through the full Integer text rule.
    if (!parameter.isEmpty() && parameter.size() <= 9) {
        qint32 value = 0;
        bool plain = true;
        for (QChar c : parameter) {
            if (c < QChar(u'0') || c > QChar(u'9')) {
                plain = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (plain)
            return value;
    }
    return StrToInt(parameter.toString());
}

// Builds the display line and returns whether the record falls on the date.
// Returns nullopt for an unknown kind. Conversions come before the display
// line, so a record that fails to convert leaves none.
// With display null, only the conversions run and nothing is built.
std::optional<bool> judge(const RecordView &r, const Target *t, const DateForms &forms, QString *display)
{
    switch (r.kind.unicode()) {
    case u'N':
        if (display)
            *display = joined({u"[N] ", r.parameter, u" > ", r.text});
        return t && r.parameter == t->dateText;
    case u'D':
        if (display)
            *display = joined({u"[D] ", r.parameter, u" > ", r.text});
        return true;
    case u'W':
        if (display)
            *display = joined({u"[W] (", r.parameter, u") > ", r.text});
        return t && equalsAsciiUpper(r.parameter, t->weekdayUpper);
    case u'M': {
        const qint32 month = monthNumber(r.parameter);
        // A number that names no month is shown as it is stored.
        const QStringView name = (month >= 1 && month <= 12) ? QStringView(forms.shortMonthName(month)) : r.parameter;
        if (display)
            *display = joined({u"[M] (", name, u") > ", r.text});
        return t && r.parameter == t->monthText;
    }
    case u'Y': {
        const std::optional<QDate> when = forms.parseDate(r.parameter);
        if (!when)
            throw QuilldayError(dateError(r.parameter.toString()));
        if (display)
            *display = joined({u"[Y] (", r.parameter, u") >", r.text});
        return t && when->day() == t->date.day() && when->month() == t->date.month();
    }
    default:
        return std::nullopt;
    }
}

} // namespace

Evaluation evaluate(const QStringList &rawLines, QDate date, const DateForms &forms, Listing listing)
{
    const Target target{date, forms.dateText(date), asciiUpper(forms.shortDayName(DateForms::weekdayOf(date))),
                        QString::number(date.month())};
    Evaluation ev;
    ev.listed.reserve(rawLines.size());
    for (int i = 0; i < rawLines.size(); ++i) {
        const RecordView r = viewRecord(rawLines[i]);
        QString display;
        std::optional<bool> falls;
        try {
            falls = judge(r, &target, forms, listing == Listing::Build ? &display : nullptr);
        } catch (const QuilldayError &e) {
            ev.error = e.text();
            break;
        }
        if (!falls)
            continue;
        if (*falls)
            ev.matches.append(r.text.toString());
        ev.listed.push_back({std::move(display), i});
    }
    return ev;
}

std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms)
{
    QString display;
    if (!judge(viewRecord(rawLine), nullptr, forms, &display))
        return std::nullopt;
    return display;
}

} // namespace qd
