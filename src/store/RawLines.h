// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a data file kept as the file's own bytes, with where each line
// starts and ends. A file of 65,535 messages is then one block of memory
// instead of 65,535 strings, and the date rules compare bytes directly
// (the files' character set has one byte per character). A line is decoded
// only when someone asks for its text.
#include "TextFile.h"

#include <QByteArray>
#include <memory>
#include <vector>
#include <QString>
#include <QStringList>

namespace qd {

class RawLines {
public:
    RawLines() = default;
    // Encodes the lines; throws QuilldayError for a character outside the set.
    RawLines(const QStringList &lines);

    // The lines of a file's bytes by the text-file rules (CR ends a line, an
    // LF right after it belongs to it, Ctrl-Z ends the file).
    static RawLines fromFileBytes(QByteArray bytes);

    qsizetype size() const { return m_spans ? qsizetype(m_spans->size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    QByteArrayView bytes(qsizetype i) const
    {
        const Span &s = (*m_spans)[size_t(i)];
        return QByteArrayView(m_data.constData() + s.start, s.length);
    }
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }

    QStringList toStringList() const { return mid(0); }
    QStringList mid(qsizetype pos, qsizetype length = -1) const;
    // The first `count` lines as a file holds them, each followed by CR LF,
    // then what followed a Ctrl-Z in the file read. All the lines of a file
    // read and not changed since give back that file's very bytes, so that
    // saving them again changes nothing on disk.
    QByteArray fileBytes(qsizetype count) const;
    // Every line and then one more, as the file of the list with that line
    // appended holds them (each line followed by CR LF, then the tail).
    QByteArray fileBytesWith(QByteArrayView line) const;
    // Ctrl-Z and what followed it in the file `other` was read from: never
    // part of the list, but kept when a changed list is saved.
    void keepTailOf(const RawLines &other) { m_tail = other.m_tail; }
    void clear();

    bool operator==(const RawLines &other) const;

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    // Both are shared between copies (the list model keeps one): a copy costs
    // nothing, and nothing changes a list once it is built.
    QByteArray m_data;
    std::shared_ptr<const std::vector<Span>> m_spans;
    // From the file's Ctrl-Z on; and whether m_data is the whole file read.
    QByteArray m_tail;
    bool m_wholeFile = false;
};

} // namespace qd
