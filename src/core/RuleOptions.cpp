// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleOptions.h"

#include "Charset.h"
#include "Constants.h"
#include "TextFile.h"

namespace qd {

// Decides which options a rule's kind takes, whether a choice of them is refused, and what record
// is stored. StoredExtras::of() captures the fields after the text when an edit begins, and both
// optionsRefusal() and editedRecord() compare the chosen options with that. The refusal builds its
// record through editedRecord() and reads it back, so it judges the form that would be stored.
OfferedOptions optionsFor(RuleKind kind, bool weekOfMonth)
{
    OfferedOptions offer;
    switch (kind) {
    case RuleKind::Once:
    case RuleKind::Monthly: break;
    // Every month on a D record is the day of the month of the first date.
    case RuleKind::Daily: offer.units = {EveryUnit::Days, EveryUnit::Months}; break;
    case RuleKind::Weekly:
        offer.weekOfMonth = true;
        offer.units = {weekOfMonth ? EveryUnit::Months : EveryUnit::Weeks};
        break;
    case RuleKind::Yearly:
        offer.units = {EveryUnit::Years};
        offer.countedSince = true;
        break;
    }
    return offer;
}

std::optional<StoredExtras> StoredExtras::of(QByteArrayView rawLine, const DateForms &forms)
{
    const RecordView record = viewRecord(rawLine);
    const std::optional<Rule> rule = readRule(record, forms);
    if (!rule)
        return std::nullopt;
    StoredExtras stored;
    // A separator with nothing after it gives an empty array, not nullopt, so editedRecord()
    // writes that separator again.
    if (const std::optional<QByteArrayView> further = record.further())
        stored.further = further->toByteArray();
    stored.state = rule->extrasState;
    stored.extras = rule->extras;
    return stored;
}

QString StoredExtras::asStored() const
{
    return further ? extrasAsStored(*further) : QString();
}

namespace {

bool optionsUnchanged(const RuleExtras &chosen, const StoredExtras &stored)
{
    // Fields in the Bad state count as unchanged whatever was chosen. A new message with no
    // options chosen is unchanged too, as both sides are then default extras.
    return stored.keptAsStored() || chosen == stored.extras;
}

} // namespace

std::optional<QString> optionsRefusal(const DialogChoices &choices, const RuleExtras &chosen,
                                      const StoredExtras &stored, const DateForms &forms)
{
    if (optionsUnchanged(chosen, stored))
        return std::nullopt;
    if (chosen.every && !chosen.from.isValid())
        return QStringLiteral("A repeat counts from a first date: please check From and choose it");
    // The rule alone, as it would be stored: the text is checked on its own.
    DialogChoices rule = choices;
    // A fixed text keeps a separator in the typed one from shifting the fields that are read back.
    rule.text = QStringLiteral("-");
    const QByteArray line = encodeText(editedRecord(rule, chosen, stored, forms));
    const std::optional<Rule> read = readRule(viewRecord(line), forms);
    if (!read)
        return std::nullopt;
    if (read->extrasState == ExtrasState::Bad)
        return QStringLiteral("These options do not go together: %1").arg(extrasProblem(*read));
    // A rule that gives no date would never show its message.
    if (!firstDateFrom(*read, QDate(1, 1, 1), forms))
        return QStringLiteral("With these options the message falls on no date: please check the dates");
    // A rule whose dates all lie in the past gets here too, because the search above starts in
    // year 1 and not today.
    return std::nullopt;
}

QString editedRecord(const DialogChoices &choices, const RuleExtras &chosen, const StoredExtras &stored,
                     const DateForms &forms)
{
    if (optionsUnchanged(chosen, stored)) {
        const QString record = recordFor(choices, forms);
        return stored.further ? record + QChar(FieldSep) + decodeLine(*stored.further) : record;
    }
    // Only the fields that the options do not name are carried over; appending all of further
    // would store the old options beside the new ones.
    const QByteArray others = stored.further ? otherFields(*stored.further) : QByteArray();
    return recordFor(choices, forms, chosen) + decodeLine(others);
}

} // namespace qd
