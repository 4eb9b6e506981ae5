// SPDX-License-Identifier: GPL-3.0-or-later
// The message file: the raw lines read by path are the text-file lines; an
// unchanged list is written back as the file's very bytes, a rebuilt one as
// its lines with CR LF and whatever followed a Ctrl-Z, and both read again
// the same; the evaluation of
// the bytes agrees with the evaluation of the texts and with a plain reading
// of each line's kind letter (GetField).
#include "FuzzSupport.h"

#include "Constants.h"
#include "Error.h"
#include "Convert.h"
#include "Evaluate.h"
#include "Fields.h"
#include "MessageFile.h"
#include "TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::path(QStringLiteral("QDMFile.Txt"));
    const QString out = fuzz::path(QStringLiteral("QDMFile.out"));
    fuzz::putFile(file, data, size);

    const qd::RawLines raw = qd::loadMessageFile(file);
    const QStringList lines = qd::readTextFile(file);
    FUZZ_CHECK(raw.toStringList() == lines, "raw lines differ from the text-file lines");

    qd::saveMessageFile(out, raw);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(fuzz::fileBytes(out) == input, "an unchanged message file not written back byte for byte");
    FUZZ_CHECK(qd::loadMessageFile(out) == raw, "read, write, read changes the messages");
    qd::RawLines rebuilt(lines);
    rebuilt.keepTailOf(raw);
    qd::saveMessageFile(out, rebuilt);
    const qsizetype eof = input.indexOf(qd::CtrlZ);
    FUZZ_CHECK(fuzz::fileBytes(out) == qd::joinTextLines(lines) + (eof >= 0 ? input.mid(eof) : QByteArray()),
               "a rebuilt list not written as its lines with CR LF and the file's tail");
    FUZZ_CHECK(qd::loadMessageFile(out) == raw, "read, rebuild, write, read changes the messages");
    if (raw.size() > 0) {
        qd::saveMessageFile(out, raw, raw.size() - 1);
        FUZZ_CHECK(qd::loadMessageFile(out) == qd::RawLines(lines.mid(0, lines.size() - 1)), "writing all but the last line");
    }

    // The day moves with the input so that the date rules get their turn.
    const QDate date = QDate(1998, 12, 15).addDays(qint64(size % 400));
    const qd::DateForms forms;
    const qd::Evaluation built = qd::evaluate(raw, date, forms, qd::Listing::Build);
    const qd::Evaluation deferred = qd::evaluate(raw, date, forms, qd::Listing::Deferred);
    const qd::Evaluation fromTexts = qd::evaluate(lines, date, forms, qd::Listing::Build);
    FUZZ_CHECK(built.error == deferred.error && built.error == fromTexts.error, "evaluations stop differently");
    FUZZ_CHECK(built.matches == deferred.matches && built.matches == fromTexts.matches, "evaluations match differently");
    FUZZ_CHECK(built.listed.size() == deferred.listed.size() && built.listed.size() == fromTexts.listed.size(),
                "evaluations list differently");

    QStringList matches;
    size_t next = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString rule = qd::GetField(lines[i], QChar(qd::FieldSep), 1);
        const QString kind = qd::asciiUpper(rule.left(1));
        const bool known = kind.size() == 1 && QStringLiteral("NDWMY").contains(kind);
        std::optional<QString> display;
        try {
            display = qd::displayLine(raw.bytes(i), forms);
        } catch (const QuilldayError &) {
            FUZZ_CHECK(built.error.has_value(), "a line that fails to convert did not stop the evaluation");
            break;
        }
        FUZZ_CHECK(display.has_value() == known, "listed a record of unknown kind, or left out a known one", fuzz::shown(lines[i]));
        FUZZ_CHECK(qd::displayLine(QStringView(lines[i]), forms) == display, "display line differs between bytes and text");
        if (!known)
            continue;
        FUZZ_CHECK(next < built.listed.size() && built.listed[next].raw == int(i) && deferred.listed[next].raw == int(i),
                    "listed line points at the wrong record");
        FUZZ_CHECK(built.listed[next].display == *display && fromTexts.listed[next].display == *display,
                    "display line differs from displayLine");
        ++next;
    }
    FUZZ_CHECK(built.error || next == built.listed.size(), "more lines listed than records");
    return 0;
}
