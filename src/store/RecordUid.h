// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A message's identity in the calendars it is synced with: a field after the
// text, "uid=VALUE", in any letter case, which no rule reads (RuleExtras.h
// keeps it byte for byte). It is written the first time the message goes
// into a sync file and never changes afterwards, so that a change of the
// text or the date changes the same event on a server instead of replacing
// it. A record without one is exported under a UID derived from its bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace qd {

// The longest UID a record keeps; servers make theirs far shorter.
inline constexpr int MaxUidLength = 255;

// The value of the record's first uid= field after its text; nullopt when it
// has none (an empty value is none).
std::optional<QByteArray> recordUid(QByteArrayView rawLine);

// The record with uid as its identity: an existing uid= field is replaced
// in place, otherwise the field is added after the last one (after an empty
// text for a record that has none). Every other byte stays.
QByteArray withUid(QByteArrayView rawLine, QByteArrayView uid);

// The record without its uid= field: what another copy of the message
// would hold.
QByteArray withoutUid(QByteArrayView rawLine);

// Why a calendar's UID cannot be kept in a record, or nullopt when it can:
// printable ASCII only (the file's bytes are Windows-1252, and the field
// must not hold the separator), at most MaxUidLength characters.
std::optional<QString> whyNoRecordUid(QByteArrayView uid);

} // namespace qd
