// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small reader of iCalendar files (RFC 5545) for the import: content lines
// unfolded, each with its name, parameters and value, grouped into their
// components (VCALENDAR, VEVENT, VALARM...), and the line of the file each
// starts on. Values stay as written; textValue() undoes TEXT escapes.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace qd {

struct IcsProperty {
    QByteArray name; // upper-cased
    std::vector<std::pair<QByteArray, QByteArray>> parameters; // name upper-cased, value without quotes
    QByteArray value;
    int line = 0; // the physical line it starts on, from 1

    std::optional<QByteArray> parameter(const char *name) const;
};

struct IcsComponent {
    QByteArray name; // upper-cased: VEVENT, VALARM...
    int line = 0;    // of its BEGIN
    std::vector<IcsProperty> properties;
    std::vector<IcsComponent> children;
    // What kept the component from being read whole (a line that is no
    // content line, an END that does not match, no END at all); its
    // properties and children hold what was read before it.
    std::optional<QString> fault;

    const IcsProperty *property(const char *name) const;
    std::vector<const IcsProperty *> all(const char *name) const;
};

// The components at the top of the file (normally one VCALENDAR). Throws
// QuilldayError when the bytes hold no VCALENDAR at all.
std::vector<IcsComponent> readIcs(const QByteArray &bytes);

// The file's physical lines, a byte order mark left out, without their line
// ends (CR LF, or a lone LF): line N of a component is element N - 1.
std::vector<QByteArrayView> physicalLines(QByteArrayView bytes);

// A TEXT value as its text: "\\n" is a line feed, "\\;", "\\," and "\\\\" the
// character itself; UTF-8, with U+FFFD for bytes that are none.
QString textValue(const QByteArray &value);

} // namespace qd
