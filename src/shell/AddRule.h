// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What `quillday --add RULE TEXT` adds, as the message dialog's choices: the
// RULE is a date (any DATE form: one date), "daily", a weekday name (every
// such weekday), a month name (every day of that month) or "yearly DATE";
// the richer rules come from --every, --from, --until, --nth, --notice and
// --since. The record is then recordFor's for those choices, exactly what
// the dialog writes for them.
#include "DateForms.h"
#include "Rule.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

struct AddWords {
    QStringList rule; // RULE, and the DATE after "yearly" when given apart
    // The settings of the richer rules, as typed; nullopt when not given.
    std::optional<QString> every, from, until, nth, notice, since;
};

struct AddChoice {
    DialogChoices choices; // the text is left empty: it is refused, or not, apart
    RuleExtras extras;
};

struct AddRuleReading {
    std::optional<AddChoice> choice;
    QString usageError; // why there is none
};

// The choices of the RULE and the settings, the dialog's date taken from
// today where the RULE names none.
AddRuleReading readAddRule(const AddWords &words, QDate today, const DateForms &forms);

} // namespace qd
