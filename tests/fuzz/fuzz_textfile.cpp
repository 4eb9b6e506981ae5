// SPDX-License-Identifier: GPL-3.0-or-later
// The text-file rules: reading a file by path and from bytes, against a plain
// byte-by-byte reading, and writing the lines back.
#include "FuzzSupport.h"

#include "Charset.h"
#include "TextFile.h"

#include <vector>

namespace {

// The lines' bytes: a CR ends a line and one LF right after it belongs to
// the line end, Ctrl-Z ends the file, the end of the file ends the last line.
std::vector<QByteArray> plainLines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    QByteArray line;
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == 26)
            break;
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        line += c;
        open = true;
    }
    if (open)
        lines.push_back(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString in = fuzz::path(QStringLiteral("in.txt"));
    const QString out = fuzz::path(QStringLiteral("out.txt"));
    fuzz::putFile(in, data, size);

    const QStringList lines = qd::readTextFile(in);
    FUZZ_CHECK(lines == qd::splitTextLines(input), "reading by path and from bytes differ");

    const std::vector<QByteArray> plain = plainLines(input);
    FUZZ_CHECK(qsizetype(plain.size()) == lines.size(), "line count differs from a plain reading",
                QStringLiteral("%1 against %2").arg(lines.size()).arg(plain.size()));
    QByteArray canonical;
    for (size_t i = 0; i < plain.size(); ++i) {
        const QString slow = qd::decodeText(plain[i]);
        FUZZ_CHECK(lines[qsizetype(i)] == slow, "line differs from a plain reading",
                    QStringLiteral("line %1: %2 against %3").arg(i).arg(fuzz::shown(lines[qsizetype(i)]), fuzz::shown(slow)));
        FUZZ_CHECK(qd::decodeLine(plain[i]) == slow, "decodeLine differs from decodeText");
        canonical += plain[i] + "\r\n";
    }

    // Every byte is a character and back: the lines write as their own bytes.
    qd::writeTextFile(out, lines);
    const QByteArray written = fuzz::fileBytes(out);
    FUZZ_CHECK(written == qd::joinTextLines(lines), "file written differs from joinTextLines");
    FUZZ_CHECK(written == canonical, "lines are not written back as their own bytes");
    const QStringList again = qd::readTextFile(out);
    FUZZ_CHECK(again == lines, "read, write, read changes the lines",
                fuzz::shown(lines) + QStringLiteral(" became ") + fuzz::shown(again));
    return 0;
}
