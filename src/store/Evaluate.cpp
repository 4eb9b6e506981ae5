#include "Evaluate.h"

#include "Charset.h"
#include "Error.h"
#include "Rule.h"
#include "TextFile.h"

namespace qd {

namespace {

// Builds the display line (when display is set) and returns whether the
// record falls on the date; nullopt for a record of unknown kind. A record
// whose parameter does not convert throws before it is listed.
std::optional<bool> judge(const RecordView &record, const DayTarget *day, const DateForms &forms, QString *display)
{
    Rule rule;
    if (!readRule(record, forms, rule))
        return std::nullopt;
    if (display)
        *display = displayLine(rule, record.text(), forms);
    return day && fallsOn(rule, *day);
}

// One pass over the lines that forEach hands out, in file order.
template <class ForEach>
Evaluation evaluateLines(ForEach &&forEach, qsizetype expected, QDate date, const DateForms &forms, Listing listing,
                         qsizetype enough = -1)
{
    const DayTarget target(date, forms);
    Evaluation ev;
    if (listing != Listing::None)
        ev.listed.reserve(size_t(expected));
    forEach([&](int i, QByteArrayView line) {
        const RecordView record = viewRecord(line);
        QString display;
        std::optional<bool> falls;
        try {
            falls = judge(record, &target, forms, listing == Listing::Build ? &display : nullptr);
        } catch (const QuilldayError &e) {
            ev.error = e.text();
            ev.errorRaw = i;
            return false;
        }
        if (!falls)
            return true;
        if (*falls)
            ev.matches.append(decodeLine(record.text()));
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
