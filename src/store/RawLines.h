#pragma once
// The lines of a data file kept as the file's own bytes, with where each line
// starts and ends. A file of 65,535 messages is then one block of memory
// instead of 65,535 strings, and the date rules compare bytes directly
// (the files' character set has one byte per character). A line is decoded
// only when someone asks for its text.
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
    // The first `count` lines as a file holds them, each followed by CR LF.
    QByteArray fileBytes(qsizetype count) const;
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
};

} // namespace qd
