// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data files are single-byte Windows-1252 text. Every byte value maps to
// one character and back, so a file read and written again is byte-identical.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qd {

QString decodeText(QByteArrayView bytes);

// Throws QuilldayError when a character has no byte in the set; callers
// refuse such text where it is typed, so this only guards against mistakes.
QByteArray encodeText(const QString &text);

bool fitsCharset(const QString &text);

// Why a text typed by the user cannot be stored in a data file, or nullopt
// when it can. Ctrl-Z would end the file and a character outside the set has
// no byte; a field of a one-line record also cannot hold a line end or the
// separator, which would split the line or shift its fields.
enum class FieldUse { Field, FreeText };
std::optional<QString> whyUnstorable(const QString &text, FieldUse use);

} // namespace qd
