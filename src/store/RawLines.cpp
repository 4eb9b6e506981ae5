// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawLines.h"

#include "Charset.h"
#include "Constants.h"
#include "TextFile.h"

#include <cstring>

namespace qd {

// Holds lines as one block of bytes plus spans into it, built by encoding strings or by scanning a
// file's bytes. Every line is read through its span, and text is decoded only in at() and mid().
// Saving hands back the block itself when it is a whole file, and otherwise joins the lines anew
// with CR LF and adds the tail.
RawLines::RawLines(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size();
    m_data.reserve(total);
    auto spans = std::make_shared<std::vector<Span>>();
    spans->reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        const QByteArray bytes = encodeText(line);
        spans->push_back({m_data.size(), bytes.size()});
        m_data += bytes;
    }
    m_spans = std::move(spans);
}

RawLines RawLines::fromFileBytes(QByteArray bytes)
{
    // Spans are kept as offsets from this pointer, so they still hold once bytes is moved into
    // m_data.
    const char *data = bytes.constData();
    auto spans = std::make_shared<std::vector<Span>>();
    // Message lines run to some fifty bytes: a first guess saves regrowing.
    spans->reserve(size_t(bytes.size() / 40 + 16));
    const qsizetype eof = forEachFileLine(bytes, [&](int, QByteArrayView line) {
        spans->push_back({line.data() - data, line.size()});
        return true;
    });
    RawLines lines;
    // Taken before the move below, which leaves nothing in bytes to copy from.
    if (eof >= 0)
        lines.m_tail = bytes.mid(eof);
    lines.m_data = std::move(bytes);
    lines.m_spans = std::move(spans);
    lines.m_wholeFile = true;
    return lines;
}

QString RawLines::at(qsizetype i) const
{
    return decodeLine(bytes(i));
}

QStringList RawLines::mid(qsizetype pos, qsizetype length) const
{
    const qsizetype end = length < 0 ? size() : qMin(size(), pos + length);
    QStringList out;
    out.reserve(qMax<qsizetype>(0, end - pos));
    for (qsizetype i = pos; i < end; ++i)
        out.append(at(i));
    return out;
}

QByteArray RawLines::fileBytes(qsizetype count) const
{
    count = qMin(count, size());
    // Joining anew would change a file with other line ends: "a", CR, "b" would come back as "a",
    // CR LF, "b", CR LF.
    if (m_wholeFile && count == size())
        return m_data;
    QByteArray out;
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i)
        total += (*m_spans)[size_t(i)].length + 2;
    out.reserve(total + m_tail.size());
    for (qsizetype i = 0; i < count; ++i) {
        out += bytes(i);
        out += "\r\n";
    }
    out += m_tail;
    return out;
}

QByteArray RawLines::fileBytesWith(QByteArrayView line) const
{
    QByteArray out;
    qsizetype total = line.size() + 2 + m_tail.size();
    for (qsizetype i = 0; i < size(); ++i)
        total += (*m_spans)[size_t(i)].length + 2;
    out.reserve(total);
    for (qsizetype i = 0; i < size(); ++i) {
        out += bytes(i);
        out += "\r\n";
    }
    out += line;
    out += "\r\n";
    out += m_tail;
    return out;
}

void RawLines::clear()
{
    m_data.clear();
    m_spans.reset();
    m_tail.clear();
    m_wholeFile = false;
}

// Compares the lines only: two lists that differ in line ends or in the tail are equal.
bool RawLines::operator==(const RawLines &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (bytes(i) != other.bytes(i))
            return false;
    }
    return true;
}

} // namespace qd
