#include "Evaluate.h"

#include "Convert.h"
#include "Error.h"
#include "Constants.h"

#include "Charset.h"
#include "TextFile.h"

#include <cstring>

namespace qd {

namespace {

// The per-date values every record is compared with, worked out once, as
// the file's bytes.
struct Target {
    QDate date;
    QByteArray dateText;
    QByteArray weekdayUpper;
    QByteArray monthText;
};

// A record read in place: the kind letter upper-cased (ASCII only), the
// parameter as stored and the text field, as views into the line's bytes.
// The text is found only when it is needed: most records are neither listed
// with their text nor due on the date.
struct RecordView {
    char kind = 0;
    QByteArrayView parameter;
    QByteArrayView rest; // everything after the first separator
    bool hasText = false;
    QByteArrayView text() const
    {
        if (!hasText)
            return {};
        return rest.first(nextByte(rest.data(), rest.data() + rest.size(), char(FieldSepByte)) - rest.data());
    }
};

RecordView viewRecord(QByteArrayView line)
{
    RecordView r;
    const char *data = line.data();
    const qsizetype first = nextByte(data, data + line.size(), char(FieldSepByte)) - data;
    const bool sep = first < line.size();
    if (first > 0) {
        char k = data[0];
        if (k >= 'a' && k <= 'z')
            k = char(k - 32);
        r.kind = k;
        r.parameter = line.sliced(1, first - 1);
    }
    if (sep) {
        r.hasText = true;
        r.rest = line.sliced(first + 1);
    }
    return r;
}

bool sameBytes(QByteArrayView a, const QByteArray &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.constData(), size_t(a.size())) == 0;
}

QByteArray asciiUpperBytes(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    }
    return out;
}

bool equalsAsciiUpper(QByteArrayView text, const QByteArray &upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != upper[i])
            return false;
    }
    return true;
}

qint32 monthNumber(QByteArrayView parameter)
{
    // Plain digits convert directly; anything else (blanks, signs, "$" hex,
    // errors) goes through the full Integer text rule.
    if (!parameter.isEmpty() && parameter.size() <= 9) {
        qint32 value = 0;
        bool plain = true;
        for (char c : parameter) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return value;
    }
    return StrToInt(decodeLine(parameter));
}

// Builds the display line and returns whether the record falls on the date.
// Returns nullopt for an unknown kind. Conversions come before the display
// line, so a record that fails to convert leaves none.
// With display null, only the conversions run and nothing is built.
std::optional<bool> judge(const RecordView &r, const Target *t, const DateForms &forms, QString *display)
{
    switch (r.kind) {
    case 'N':
        if (display)
            *display = QStringLiteral("[N] ") + decodeLine(r.parameter) + QStringLiteral(" > ") + decodeLine(r.text());
        return t && sameBytes(r.parameter, t->dateText);
    case 'D':
        if (display)
            *display = QStringLiteral("[D] ") + decodeLine(r.parameter) + QStringLiteral(" > ") + decodeLine(r.text());
        return true;
    case 'W':
        if (display)
            *display = QStringLiteral("[W] (") + decodeLine(r.parameter) + QStringLiteral(") > ") + decodeLine(r.text());
        return t && equalsAsciiUpper(r.parameter, t->weekdayUpper);
    case 'M': {
        const qint32 month = monthNumber(r.parameter);
        if (display) {
            // A number that names no month is shown as it is stored.
            const QString name = (month >= 1 && month <= 12) ? forms.shortMonthName(month) : decodeLine(r.parameter);
            *display = QStringLiteral("[M] (") + name + QStringLiteral(") > ") + decodeLine(r.text());
        }
        return t && sameBytes(r.parameter, t->monthText);
    }
    case 'Y': {
        const QString parameter = decodeLine(r.parameter);
        const std::optional<QDate> when = forms.parseDate(parameter);
        if (!when)
            throw QuilldayError(dateError(parameter));
        if (display)
            *display = QStringLiteral("[Y] (") + parameter + QStringLiteral(") >") + decodeLine(r.text());
        return t && when->day() == t->date.day() && when->month() == t->date.month();
    }
    default:
        return std::nullopt;
    }
}

// One pass over the lines that forEach hands out, in file order.
template <class ForEach>
Evaluation evaluateLines(ForEach &&forEach, qsizetype expected, QDate date, const DateForms &forms, Listing listing,
                         qsizetype enough = -1)
{
    // The date forms only produce texts the files can hold.
    const Target target{date, encodeText(forms.dateText(date)),
                        asciiUpperBytes(encodeText(forms.shortDayName(DateForms::weekdayOf(date)))),
                        QByteArray::number(date.month())};
    Evaluation ev;
    if (listing != Listing::None)
        ev.listed.reserve(size_t(expected));
    forEach([&](int i, QByteArrayView line) {
        const RecordView r = viewRecord(line);
        QString display;
        std::optional<bool> falls;
        try {
            falls = judge(r, &target, forms, listing == Listing::Build ? &display : nullptr);
        } catch (const QuilldayError &e) {
            ev.error = e.text();
            ev.errorRaw = i;
            return false;
        }
        if (!falls)
            return true;
        if (*falls)
            ev.matches.append(decodeLine(r.text()));
        if (listing != Listing::None)
            ev.listed.push_back({std::move(display), i});
        return ev.matches.size() != enough;
    });
    return ev;
}

} // namespace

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

std::optional<QString> displayLine(QByteArrayView rawLine, const DateForms &forms)
{
    QString display;
    if (!judge(viewRecord(rawLine), nullptr, forms, &display))
        return std::nullopt;
    return display;
}

std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms)
{
    return displayLine(encodeText(rawLine.toString()), forms);
}

} // namespace qd
