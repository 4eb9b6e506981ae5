/*
 * Converts between the dialog's choices and a message record, in both directions. messageRecord
 * derives the parameter from the one dialog date, and dialogFill parses a raw line and sets only
 * the fields its kind can supply. Both use the caller's DateForms, so dates must be read with the
 * forms they were written in.
 */
#include "MessageRecord.h"

#include "Convert.h"
#include "MessageFile.h"

namespace qd {

QString messageRecord(Recurrence kind, QDate d, const QString &text, const DateForms &forms)
{
    switch (kind) {
    case Recurrence::None:
        return buildRecord(u'N', forms.dateText(d), text);
    case Recurrence::Daily:
        return buildRecord(u'D', QString(), text);
    case Recurrence::Weekly:
        return buildRecord(u'W', forms.shortDayName(DateForms::weekdayOf(d)), text);
    case Recurrence::Monthly:
        return buildRecord(u'M', QString::number(d.month()), text);
    case Recurrence::Yearly:
        return buildRecord(u'Y', forms.dateText(d), text);
    }
    return QString();
}

std::optional<DialogFill> dialogFill(QStringView rawLine, const DateForms &forms)
{
    const Record r = parseRecord(rawLine);
    DialogFill fill;
    fill.text = r.text;
    switch (r.kind.unicode()) {
    case u'N':
        fill.kind = Recurrence::None;
        fill.date = forms.toDate(r.parameter);
        break;
    case u'D':
        fill.kind = Recurrence::Daily;
        break;
    case u'W':
        // The weekday is not carried into the fill, so neither date nor month is set.
        fill.kind = Recurrence::Weekly;
        break;
    case u'M':
        fill.kind = Recurrence::Monthly;
        // Only the month number is kept, as the record holds no day or year.
        fill.month = StrToInt(r.parameter);
        break;
    case u'Y':
        fill.kind = Recurrence::Yearly;
        fill.date = forms.toDate(r.parameter);
        break;
    default:
        return std::nullopt;
    }
    return fill;
}

} // namespace qd
