// SPDX-License-Identifier: GPL-3.0-or-later
// The jotter file format, without a window.
#include "Constants.h"
#include "DataFiles.h"
#include "JotterFile.h"
#include "TestMain.h"
#include "TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;


// These tests check the bytes on disk as well as the loaded text, because the two differ: a save
// ends the file with one more line end than the text has, and the next load drops the empty line
// this makes.
class TestJotterFile : public QObject {
    Q_OBJECT
private slots:
    void defaultFile();
    void loadAndSave_data();
    void loadAndSave();
    void longLineAndLoneLineFeed();
};

void TestJotterFile::defaultFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(JotFileName);
    // The folder is new and has no such file. The load has to create it with the default content,
    // so it must come before the bytes are read.
    const QString text = loadJotterFile(path);
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes, defaultJotterFile());
    QCOMPARE(bytes.count("\r\n"), 4);
    QVERIFY(bytes.endsWith("\r\n"));
    // Two line ends in a row would be an empty line, which a load drops; the text could then not
    // equal the bytes as checked below.
    QVERIFY(!bytes.contains("\r\n\r\n"));
    QCOMPARE(text.toLatin1(), bytes); // each line with its line end
    // A save right after the load ends the file with one empty line.
    saveJotterFile(path, text);
    QCOMPARE(readFile(path), bytes + "\r\n");
    QCOMPARE(loadJotterFile(path).toLatin1(), bytes);
}

void TestJotterFile::loadAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");        // the jotter after the load
    QTest::addColumn<QByteArray>("saved");    // the file after an unchanged save

    // A file that exists but is empty stays an empty jotter; the default text is only for a
    // missing file.
    QTest::newRow("empty file") << QByteArray() << QString() << QByteArray("\r\n");
    QTest::newRow("one line end") << QByteArray("\r\n") << QString() << QByteArray("\r\n");
    // The load drops the empty line in the middle for good. The one in the saved bytes is new and
    // stands at the end.
    QTest::newRow("empty line between two lines") << QByteArray("one\r\n\r\ntwo\r\n") << QString("one\r\ntwo\r\n")
                                                  << QByteArray("one\r\ntwo\r\n\r\n");
    QTest::newRow("last line without a line end") << QByteArray("one\r\ntwo") << QString("one\r\ntwo\r\n")
                                                  << QByteArray("one\r\ntwo\r\n\r\n");
    QTest::newRow("bare CR ends a line") << QByteArray("one\rtwo\r") << QString("one\r\ntwo\r\n")
                                         << QByteArray("one\r\ntwo\r\n\r\n");
    QTest::newRow("every line ended by a bare CR")
        << QByteArray("a\r").repeated(1000) << QString("a\r\n").repeated(1000) << QByteArray("a\r\n").repeated(1000) + "\r\n";
    // These six bytes are four line ends: CR LF, CR, CR LF, CR. All four lines are empty, so
    // nothing is left of them.
    QTest::newRow("empty lines only") << QByteArray("\r\n\r\r\n\r") << QString() << QByteArray("\r\n");
    // What follows the Ctrl-Z is neither loaded nor written back, and the mark itself is gone
    // after the save.
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("kept\r\n\x1a" "lost\r\n") << QString("kept\r\n")
                                          << QByteArray("kept\r\n\r\n");
    // Byte E9 is é and byte 80 is the euro sign; both must come back as the same single bytes, not
    // as UTF-8.
    QTest::newRow("Windows-1252 bytes") << QByteArray("caf\xe9 \x80 5\r\n") << QString::fromUtf8("café € 5\r\n")
                                        << QByteArray("caf\xe9 \x80 5\r\n\r\n");
}

void TestJotterFile::loadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    QTemporaryDir dir;
    const QString path = dir.filePath(JotFileName);
    writeFile(path, file);
    QCOMPARE(loadJotterFile(path), text);
    // The text goes back exactly as loaded, so any difference between the file and the saved bytes
    // comes from the load and save rules alone.
    saveJotterFile(path, text);
    QCOMPARE(readFile(path), saved);
    // The empty line the save added is dropped again: nothing piles up.
    QCOMPARE(loadJotterFile(path), text);
}

void TestJotterFile::longLineAndLoneLineFeed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(JotFileName);
    const QByteArray longLine(200000, 'x');
    writeFile(path, longLine + "\r\na\nb");
    // A lone LF is part of its line, so "a\nb" stays one line and gets a single CR LF at its end.
    // The 200000 characters before it show that long lines are neither cut nor split.
    QCOMPARE(loadJotterFile(path), QString::fromLatin1(longLine + "\r\na\nb\r\n"));
    // Even an empty text is written as one empty line, never as a file of no bytes.
    QCOMPARE(jotterBytes(QString()), QByteArray("\r\n"));
}

// No widget is used here, so the plain QCoreApplication is enough.
QD_TEST_MAIN(QCoreApplication, TestJotterFile)
#include "tst_jotterfile.moc"
