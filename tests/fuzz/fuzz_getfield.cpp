// SPDX-License-Identifier: GPL-3.0-or-later
// GetField against the plain reading of a separated line: 99 field texts,
// the separator moves on to the next one, every other character is appended.
#include "FuzzSupport.h"

#include "Charset.h"
#include "Constants.h"
#include "Fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the field number asked for first (out-of-range ones too);
    // the rest is the line as a file holds it.
    const int asked = int(data[0]) % 104;
    const QString line = qd::decodeText(QByteArrayView(data + 1, qsizetype(size - 1)));
    const QChar sep(qd::FieldSep);

    // Where each of the 99 fields starts and ends in the line.
    qsizetype from[100] = {}, to[100] = {};
    int current = 1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != sep)
            continue;
        if (current <= qd::MaxFields)
            to[current] = i;
        ++current;
        if (current <= qd::MaxFields)
            from[current] = i + 1;
    }
    if (current <= qd::MaxFields)
        to[current] = line.size();
    QString fields[100];
    for (int n = 1; n <= qd::MaxFields && n <= current; ++n)
        fields[n] = line.mid(from[n], to[n] - from[n]);

    for (int n : {asked, 0, -1, 100, 1, 2, 7, 99}) {
        const QString got = qd::GetField(line, sep, n);
        const QString want = (n >= 1 && n <= qd::MaxFields) ? fields[n] : QString();
        FUZZ_CHECK(got == want, "GetField differs from the plain reading",
                    QStringLiteral("field %1 of %2: %3 against %4").arg(n).arg(fuzz::shown(line), fuzz::shown(got), fuzz::shown(want)));
    }

    // A line of at most 99 fields is its fields joined by the separator.
    if (current <= qd::MaxFields) {
        QStringList parts;
        for (int n = 1; n <= current; ++n)
            parts << qd::GetField(line, sep, n);
        FUZZ_CHECK(parts.join(sep) == line, "fields do not join back to the line", fuzz::shown(line));
        for (int n = current + 1; n <= qd::MaxFields; ++n)
            FUZZ_CHECK(qd::GetField(line, sep, n).isEmpty(), "a field past the line's end is not empty");
    }
    return 0;
}
