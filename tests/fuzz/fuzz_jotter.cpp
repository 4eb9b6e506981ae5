// SPDX-License-Identifier: GPL-3.0-or-later
// The jotter file: a load keeps the non-empty lines, each with CR LF; a save
// and a load of that text give the same text back.
#include "FuzzSupport.h"

#include "JotterFile.h"
#include "TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::path(QStringLiteral("QDJFile.Txt"));
    fuzz::putFile(file, data, size);

    const QString text = qd::loadJotterFile(file);
    QStringList kept;
    for (const QString &line : qd::readTextFile(file)) {
        if (!line.isEmpty())
            kept << line;
    }
    FUZZ_CHECK(text == (kept.isEmpty() ? QString() : kept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
                "jotter text is not the non-empty lines with their line ends", fuzz::shown(text));

    qd::saveJotterFile(file, text);
    const QString again = qd::loadJotterFile(file);
    FUZZ_CHECK(again == text, "save and load change the jotter", fuzz::shown(text) + QStringLiteral(" became ") + fuzz::shown(again));
    return 0;
}
