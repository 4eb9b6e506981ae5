// SPDX-License-Identifier: GPL-3.0-or-later
// The scheme file: every line is kept and written back as read; applying a
// line either sets the appearance or stops with the integer conversion
// error; a scheme stored from an applied appearance applies to the same one.
#include "FuzzSupport.h"

#include "Error.h"
#include "SchemeFile.h"
#include "TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::path(QStringLiteral("QDSFile.Txt"));
    fuzz::putFile(file, data, size);

    const QStringList lines = qd::splitTextLines(qd::loadSchemeFileBytes(file));
    for (const QString &line : lines) {
        const QString name = qd::schemeName(line);
        qd::Appearance look;
        try {
            qd::applySchemeLine(line, look);
        } catch (const QuilldayError &e) {
            FUZZ_CHECK(e.text().endsWith(QStringLiteral("' is not a valid integer value")) && e.text().startsWith(QLatin1Char('\'')),
                        "applying stopped with an unexpected error", e.text());
            continue;
        }
        FUZZ_CHECK(look.fontName.size() <= qd::MaxFontName && !look.fontName.isEmpty(), "font name not kept to 1 to 31 characters");
        const QString stored = qd::schemeLine(name, look);
        FUZZ_CHECK(qd::schemeName(stored) == name, "a stored scheme lost its name", fuzz::shown(line));
        qd::Appearance again;
        qd::applySchemeLine(stored, again);
        FUZZ_CHECK(again == look, "a stored scheme applies differently", fuzz::shown(line) + QStringLiteral(" stored as ") + fuzz::shown(stored));
    }

    qd::saveSchemeFile(file, lines);
    const QStringList back = qd::splitTextLines(qd::loadSchemeFileBytes(file));
    FUZZ_CHECK(back == lines, "read, write, read changes the schemes", fuzz::shown(lines) + QStringLiteral(" became ") + fuzz::shown(back));
    return 0;
}
