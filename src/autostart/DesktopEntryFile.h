// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop entry file as its lines, each kept byte for byte, so that
// changing one key leaves every other line (comments, translations, other
// groups, the user's own keys) as it stood. Qt has no writer for this
// format, and QSettings' INI format would reorder and re-escape the file.
// Qt Core only.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qd::autostart {

class DesktopEntryFile {
public:
    explicit DesktopEntryFile(QByteArrayView bytes);

    // The lines, each followed by a line feed.
    QByteArray bytes() const;

    // Only blank lines, or none at all.
    bool isBlank() const;

    // The first line a desktop could not read (1 for the first line) and
    // why: neither blank, a comment, a group nor a key, or a key before any
    // group. Empty when every line can be read.
    struct Fault {
        int line = 0;
        QString why;
    };
    std::optional<Fault> firstFault() const;

    // Whether the file has a [Desktop Entry] group; the functions below
    // work on the first one (a desktop reads no other).
    bool hasEntryGroup() const;

    // The value of key in the group, blanks around it left out; the last
    // one where the key stands twice, as desktops take it. Keys are
    // compared exactly: "Name[de]" is not "Name".
    std::optional<QByteArray> value(QByteArrayView key) const;

    // Gives key this value wherever it stands in the group, keeping the
    // line's own spelling up to the value; adds "key=value" after the
    // group's last key when the key is not there.
    void setValue(QByteArrayView key, const QByteArray &value);

    // The same, only where the key already stands.
    void replaceValue(QByteArrayView key, const QByteArray &value);

    // Puts a whole group (its lines as bytes) before the file's first
    // group, or at its end when it has none, after the comments that open it.
    void insertGroup(QByteArrayView groupLines);

    // Every line that is not blank, without the group's keys named in
    // leftOut, with blanks at the ends dropped: what two entries share once
    // those keys are set aside.
    QList<QByteArray> linesWithout(const QList<QByteArray> &leftOut) const;

private:
    enum class Kind { Blank, Comment, Group, Key, Invalid };
    struct Line {
        Kind kind = Kind::Blank;
        QByteArray text;       // without the line feed and a carriage return before it
        bool cr = false;       // a carriage return stood before the line feed
        QByteArray name;       // a group's name, or a key
        qsizetype valueAt = 0; // a key's value starts here in text
        int group = -1;        // the index of the line of this line's group; -1 before any
    };

    static Line parseLine(QByteArray text);
    void assignGroups();
    QList<qsizetype> keyLines(QByteArrayView key) const;
    qsizetype endOfEntryGroupKeys() const;

    QList<Line> m_lines;
    qsizetype m_entryGroup = -1; // the line of the first [Desktop Entry]
};

} // namespace qd::autostart
