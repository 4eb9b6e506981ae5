// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntryFile.h"

#include <algorithm>

namespace qd::autostart {

namespace {

const QByteArray EntryGroup = QByteArrayLiteral("Desktop Entry");

bool isBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// A final newline opens no further line: "a\n" gives one line, "a\n\n" two, empty input none. A
// last line without a newline gains one in bytes().
DesktopEntryFile::DesktopEntryFile(QByteArrayView bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        m_lines << parseLine(bytes.sliced(from, end - from).toByteArray());
        from = end + 1;
    }
    assignGroups();
}

DesktopEntryFile::Line DesktopEntryFile::parseLine(QByteArray text)
{
    Line line;
    if (text.endsWith('\r')) {
        line.cr = true;
        text.chop(1);
    }
    line.text = text;
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.startsWith('#')) {
        line.kind = Kind::Comment;
    } else if (trimmed.startsWith('[')) {
        // A header without its closing bracket opens no group, so the lines after it stay in the
        // group before.
        line.kind = trimmed.endsWith(']') ? Kind::Group : Kind::Invalid;
        line.name = trimmed.mid(1, trimmed.size() - 2);
    } else {
        const qsizetype eq = text.indexOf('=');
        line.name = eq < 0 ? QByteArray() : text.left(eq).trimmed();
        line.kind = line.name.isEmpty() ? Kind::Invalid : Kind::Key;
        if (line.kind == Kind::Key) {
            // An index into the untrimmed text, just past the '=' and its blanks: 7 for "Exec =
            // a".
            line.valueAt = eq + 1;
            while (line.valueAt < text.size() && isBlankChar(text[line.valueAt]))
                ++line.valueAt;
        }
    }
    return line;
}

// A line's group is the index of its header line, so every insertion shifts the numbers and must
// be followed by this. Lines before the first header get -1. Of several [Desktop Entry] groups
// only the first counts; a later one has another index, and its keys are not found.
void DesktopEntryFile::assignGroups()
{
    m_entryGroup = -1;
    int group = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        if (line.kind == Kind::Group) {
            group = int(i);
            if (m_entryGroup < 0 && line.name == EntryGroup)
                m_entryGroup = i;
        }
        line.group = group;
    }
}

QByteArray DesktopEntryFile::bytes() const
{
    QByteArray out;
    for (const Line &line : m_lines) {
        out += line.text;
        if (line.cr)
            out += '\r';
        out += '\n';
    }
    return out;
}

// True for a file without lines too.
bool DesktopEntryFile::isBlank() const
{
    return std::all_of(m_lines.begin(), m_lines.end(), [](const Line &l) { return l.kind == Kind::Blank; });
}

std::optional<DesktopEntryFile::Fault> DesktopEntryFile::firstFault() const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Kind::Invalid)
            return Fault{int(i + 1), QStringLiteral("is neither a group, a key nor a comment")};
        if (line.kind == Kind::Key && line.group < 0)
            return Fault{int(i + 1), QStringLiteral("is a key outside any group")};
    }
    return std::nullopt;
}

bool DesktopEntryFile::hasEntryGroup() const
{
    return m_entryGroup >= 0;
}

QList<qsizetype> DesktopEntryFile::keyLines(QByteArrayView key) const
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (m_entryGroup >= 0 && line.group == m_entryGroup && line.kind == Kind::Key && line.name == key)
            found << i;
    }
    return found;
}

// The last of several equal keys wins: "A=1" then "A=2" gives 2. A key with nothing after its '='
// gives an empty value, which is not the same as no value.
std::optional<QByteArray> DesktopEntryFile::value(QByteArrayView key) const
{
    const QList<qsizetype> at = keyLines(key);
    if (at.isEmpty())
        return std::nullopt;
    const Line &line = m_lines[at.last()];
    return line.text.mid(line.valueAt).trimmed();
}

// The index just past the group's last key, so that a new key lands before trailing blanks and
// comments. With the header at 2, keys at 3 and 4 and a blank line at 5 it is 5; without keys it
// is 3.
qsizetype DesktopEntryFile::endOfEntryGroupKeys() const
{
    qsizetype end = m_entryGroup + 1;
    for (qsizetype i = end; i < m_lines.size() && m_lines[i].group == m_entryGroup; ++i) {
        if (m_lines[i].kind == Kind::Key)
            end = i + 1;
    }
    return end;
}

// Changes every duplicate, and adds nothing when the key is missing. The text up to valueAt stays,
// indent and blanks around the '=' included, so valueAt remains right.
void DesktopEntryFile::replaceValue(QByteArrayView key, const QByteArray &value)
{
    for (const qsizetype i : keyLines(key)) {
        Line &line = m_lines[i];
        line.text = line.text.left(line.valueAt) + value;
    }
}

void DesktopEntryFile::setValue(QByteArrayView key, const QByteArray &value)
{
    if (m_entryGroup < 0)
        return;
    if (!keyLines(key).isEmpty()) {
        replaceValue(key, value);
        return;
    }
    // The new line ends as the group's header does.
    const bool cr = m_lines[m_entryGroup].cr;
    // Parsed like a line that was read, so that its kind, name and valueAt are set for later
    // calls.
    Line line = parseLine(key.toByteArray() + '=' + value);
    line.cr = cr;
    m_lines.insert(endOfEntryGroupKeys(), line);
    assignGroups();
}

// Goes before the first header, below any leading comments, or at the end when there is none. The
// lines given must bring their own header.
void DesktopEntryFile::insertGroup(QByteArrayView groupLines)
{
    qsizetype at = 0;
    while (at < m_lines.size() && m_lines[at].kind != Kind::Group)
        ++at;
    const DesktopEntryFile group(groupLines);
    for (qsizetype i = 0; i < group.m_lines.size(); ++i)
        m_lines.insert(at + i, group.m_lines[i]);
    assignGroups();
}

// The carriage return is not part of the text, so two files compare equal whatever their line
// ends, blank lines and outer spacing. Comments, headers, other groups' keys and the order of
// lines still count.
QList<QByteArray> DesktopEntryFile::linesWithout(const QList<QByteArray> &leftOut) const
{
    QList<QByteArray> out;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Blank)
            continue;
        if (line.kind == Kind::Key && m_entryGroup >= 0 && line.group == m_entryGroup && leftOut.contains(line.name))
            continue;
        out << line.text.trimmed();
    }
    return out;
}

} // namespace qd::autostart
