// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests put into a data folder and read back from it: records, the
// separator, whole files, and the default files as the program creates them
// (written out here byte for byte, so a change of a default shows as a test
// failure). Qt Core only.
#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace qd::testing {

// The field separator of message and scheme lines: the byte 135.
inline const QByteArray Sep(1, char(0x87));

// A text with "|" for each separator, as the file holds it (no line end).
inline QByteArray sepBytes(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('|', Sep);
    return out;
}

// One message record with its line end.
inline QByteArray rec(const QByteArray &rule, const QByteArray &text) { return rule + Sep + text + "\r\n"; }

// n daily messages, numbered on from first: "<prefix><first>", "<prefix><first + 1>"...
inline QByteArray dailyRecords(int n, const QByteArray &prefix = {}, int first = 0)
{
    QByteArray out;
    out.reserve(n * (prefix.size() + 12));
    for (int i = first; i < first + n; ++i)
        out += rec("D", prefix + QByteArray::number(i));
    return out;
}

// Each line followed by CR LF.
inline QByteArray linesOf(const QByteArrayList &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// The whole file, or "<missing>" when there is none.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write the test file %s", qPrintable(path));
}

// As editors and sync tools write: a new file beside it, renamed over it, so
// that the path names another file (a watch on the old one ends).
inline void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString next = path + QStringLiteral(".part");
    writeFile(next, bytes);
    if (std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot rename the test file %s over %s", qPrintable(next), qPrintable(path));
}

// A folder of the test's own, its files written and read as bytes.
struct TestFolder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writeFile(path(name), bytes); }
    QByteArray get(const QString &name) const { return readFile(path(name)); }
};

inline QByteArray defaultMessageFile() { return rec("D", "Welcome to Quilday v3.20"); }

inline QByteArray defaultJotterFile()
{
    return linesOf({"Welcome to Quillday v3.20",
                    "This is the Jotter. You can type stuff here and it will be here when you reload.",
                    "Write to the Quillday team at quillday@example.org", "Happy jotting, the Quillday team"});
}

inline QByteArray defaultSchemeFile()
{
    return linesOf({sepBytes("Pastal|MS Sans Serif|8|0|14999996|13486211|15910617"),
                    sepBytes("Autumn|Arial Black|9|4736444|13224172|9736920|13812210"),
                    sepBytes("Summer days|Arial|11|13595920|9566975|16237964|9698728")});
}

inline QByteArray firstRunPrefsFile() { return linesOf({"Jotter", "RunTimes", "0"}); }

} // namespace qd::testing
