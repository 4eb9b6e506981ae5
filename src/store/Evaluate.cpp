#include "Evaluate.h"

#include "Convert.h"
#include "Error.h"
#include "MessageFile.h"

namespace qd {

namespace {

// The per-date values every record is compared with, worked out once.
struct Target {
    QDate date;
    QString dateText;
    QString weekdayUpper;
    QString monthText;
};

QString monthDisplay(const QString &parameter, const DateForms &forms)
{
    const qint32 month = StrToInt(parameter);
    // A number that names no month is shown as it is stored.
    return (month >= 1 && month <= 12) ? forms.shortMonthName(month) : parameter;
}

// Appends the display line and returns whether the record falls on the date.
// Returns nullopt for an unknown kind. Conversions come before the display
// line, so a record that fails to convert leaves none.
std::optional<bool> judge(const Record &r, const Target *t, const DateForms &forms, QString &display)
{
    switch (r.kind.unicode()) {
    case u'N':
        display = QStringLiteral("[N] ") + r.parameter + QStringLiteral(" > ") + r.text;
        return t && r.parameter == t->dateText;
    case u'D':
        display = QStringLiteral("[D] ") + r.parameter + QStringLiteral(" > ") + r.text;
        return true;
    case u'W':
        display = QStringLiteral("[W] (") + r.parameter + QStringLiteral(") > ") + r.text;
        return t && asciiUpper(r.parameter) == t->weekdayUpper;
    case u'M': {
        const QString name = monthDisplay(r.parameter, forms);
        display = QStringLiteral("[M] (") + name + QStringLiteral(") > ") + r.text;
        return t && r.parameter == t->monthText;
    }
    case u'Y': {
        const QDate when = forms.toDate(r.parameter);
        display = QStringLiteral("[Y] (") + r.parameter + QStringLiteral(") >") + r.text;
        return t && when.day() == t->date.day() && when.month() == t->date.month();
    }
    default:
        return std::nullopt;
    }
}

} // namespace

Evaluation evaluate(const QStringList &rawLines, QDate date, const DateForms &forms)
{
    const Target target{date, forms.dateText(date), asciiUpper(forms.shortDayName(DateForms::weekdayOf(date))),
                        QString::number(date.month())};
    Evaluation ev;
    ev.listed.reserve(rawLines.size());
    QString display;
    for (int i = 0; i < rawLines.size(); ++i) {
        const Record r = parseRecord(rawLines[i]);
        std::optional<bool> falls;
        try {
            falls = judge(r, &target, forms, display);
        } catch (const QuilldayError &e) {
            ev.error = e.text();
            break;
        }
        if (!falls)
            continue;
        ev.listed.push_back({display, i});
        if (*falls)
            ev.matches.append(r.text);
    }
    return ev;
}

std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms)
{
    QString display;
    if (!judge(parseRecord(rawLine), nullptr, forms, display))
        return std::nullopt;
    return display;
}

} // namespace qd
