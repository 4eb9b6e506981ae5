// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message dialog's options, without the widgets: which of them a rule's
// kind takes, why OK refuses a choice of them, and the record OK writes,
// keeping every field after the text that the options do not edit.
#include "DateForms.h"
#include "Rule.h"
#include "RuleExtras.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace qd {

// What the options offer for a kind, with a week of the month chosen or not
// (every=Nm on a W record counts months of that week's weekday).
struct OfferedOptions {
    bool weekOfMonth = false;     // nth=, on W
    std::vector<EveryUnit> units; // the intervals every= takes; empty: none
    bool countedSince = false;    // since=, on Y
};
OfferedOptions optionsFor(RuleKind kind, bool weekOfMonth);

// The fields after a record's text when its edit began, as stored, and what
// the options make of them. A new message has none.
struct StoredExtras {
    std::optional<QByteArray> further; // after the text's separator; nullopt: no separator
    ExtrasState state = ExtrasState::None;
    RuleExtras extras; // when Valid

    // nullopt for a record of unknown kind; throws as readRule does.
    static std::optional<StoredExtras> of(QByteArrayView rawLine, const DateForms &forms);
    // Fields that do not read are kept as they stand, whatever the options
    // say: "nth=5" as it is stored, for the dialog to show.
    bool keptAsStored() const { return state == ExtrasState::Bad; }
    QString asStored() const;
};

// Why OK must refuse these options (chosen: the extras the dialog shows for
// the choices), as the notice says it, or nullopt.
std::optional<QString> optionsRefusal(const DialogChoices &choices, const RuleExtras &chosen,
                                      const StoredExtras &stored, const DateForms &forms);

// The record OK writes. Options left as the record held them keep its
// fields after the text byte for byte, as do fields that do not read; edited
// options are written in their one form (recordFor), followed by every field
// they do not name, as stored.
QString editedRecord(const DialogChoices &choices, const RuleExtras &chosen, const StoredExtras &stored,
                     const DateForms &forms);

} // namespace qd
