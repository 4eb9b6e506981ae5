// SPDX-License-Identifier: GPL-3.0-or-later
// Separated lines, the text-file reader and writer, and the message file.
#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "Fields.h"
#include "MessageFile.h"
#include "RawLines.h"
#include "Rule.h"
#include "TestMain.h"
#include "TextFile.h"
#include "DataFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using qd::testing::readFile;
using qd::testing::writeFile;

namespace {

const QChar Sep(FieldSep);

// "|" stands for the separator in the tables.
QString sepLine(const char *text) { return QString::fromUtf8(text).replace(QChar(u'|'), Sep); }

// All 128 bytes from 0x80 to 0xFF, among them the separator byte 0x87. The counter is an int
// because a byte-wide one could never exceed 0xFF and the loop would not end.
QByteArray allHighBytes()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void getField_data();
    void getField();

    void readLines_data();
    void readLines();
    void writeLines_data();
    void writeLines();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void unencodableTextIsRefused();

    void missingMessageFileGetsWelcome();
    void emptyMessageFileStaysEmpty();
    void saveMessageFileLayout();
    void unreadableMessageFileThrows();
    void moreThan65535RecordsKept();
    void parseRecordKindAndParameter_data();
    void parseRecordKindAndParameter();
};

// Fields count from 1 and a separator only divides them: "A||B" has the fields "A", "" and "B".
// Asking for a field that is not there, or for field 0, gives an empty string, so a caller cannot
// tell a missing field from an empty one.
void TestRecords::getField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("sep");

    QTest::newRow("empty line, field 1") << QString() << 1 << QString() << Sep;
    QTest::newRow("empty line, field 2") << QString() << 2 << QString() << Sep;
    QTest::newRow("no separator, field 1") << sepLine("abc") << 1 << sepLine("abc") << Sep;
    QTest::newRow("no separator, field 2") << sepLine("abc") << 2 << QString() << Sep;
    QTest::newRow("leading separator, field 1") << sepLine("|abc") << 1 << QString() << Sep;
    QTest::newRow("leading separator, field 2") << sepLine("|abc") << 2 << sepLine("abc") << Sep;
    QTest::newRow("trailing separator, field 1") << sepLine("abc|") << 1 << sepLine("abc") << Sep;
    QTest::newRow("trailing separator, field 2") << sepLine("abc|") << 2 << QString() << Sep;
    QTest::newRow("two in a row, field 1") << sepLine("A||B") << 1 << sepLine("A") << Sep;
    QTest::newRow("two in a row, field 2") << sepLine("A||B") << 2 << QString() << Sep;
    QTest::newRow("two in a row, field 3") << sepLine("A||B") << 3 << sepLine("B") << Sep;
    QTest::newRow("two in a row, field 4") << sepLine("A||B") << 4 << QString() << Sep;
    QTest::newRow("blanks kept, field 1") << sepLine(" a | b ") << 1 << sepLine(" a ") << Sep;
    QTest::newRow("blanks kept, field 2") << sepLine(" a | b ") << 2 << sepLine(" b ") << Sep;
    QTest::newRow("only blanks") << sepLine("  |  ") << 2 << sepLine("  ") << Sep;
    QTest::newRow("third field kept") << sepLine("D|text|more") << 3 << sepLine("more") << Sep;
    QTest::newRow("third field not in second") << sepLine("D|text|more") << 2 << sepLine("text") << Sep;
    QTest::newRow("seven fields, field 7") << sepLine("a|b|c|d|e|f|g") << 7 << sepLine("g") << Sep;
    QTest::newRow("field 0 is nothing") << sepLine("a|b") << 0 << QString() << Sep;
    QTest::newRow("high characters") << sepLine("D|\u00e4\u20ac\u0081x") << 2 << sepLine("\u00e4\u20ac\u0081x") << Sep;
    QTest::newRow("other separator") << QStringLiteral("a,b,c") << 2 << QStringLiteral("b") << QChar(u',');

    // f1 | f2 | ... | f101: fields 1 to 99 as usual, nothing beyond.
    QStringList many;
    // The line has 101 fields but only the first 99 can be read: field 100 is there and still
    // comes back empty. Field 99 must stop at its separator and not bring the rest of the line
    // with it.
    for (int i = 1; i <= 101; ++i)
        many << QStringLiteral("f%1").arg(i);
    const QString line = many.join(Sep);
    QTest::newRow("101 fields, field 1") << line << 1 << QStringLiteral("f1") << Sep;
    QTest::newRow("101 fields, field 98") << line << 98 << QStringLiteral("f98") << Sep;
    QTest::newRow("101 fields, field 99") << line << 99 << QStringLiteral("f99") << Sep;
    QTest::newRow("101 fields, field 100") << line << 100 << QString() << Sep;
    // Here field 99 is the last one and ends with the line, so the limit must not depend on a
    // separator after it.
    QTest::newRow("99 fields, field 99 to the end") << many.mid(0, 99).join(Sep) << 99 << QStringLiteral("f99") << Sep;
}

void TestRecords::getField()
{
    QFETCH(QString, line);
    QFETCH(int, n);
    QFETCH(QString, field);
    QFETCH(QChar, sep);
    const QString before = line;
    QCOMPARE(GetField(line, sep, n), field);
    QCOMPARE(line, before);
}

// The reading rule behind the rows: a CR ends a line and swallows one LF directly after it, an LF
// elsewhere is ordinary text, and the first Ctrl-Z (0x1A) ends the file. Text left over at the end
// becomes a last line, but an empty rest does not, so "abc\r\n" is one line and not two.
void TestRecords::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QString sep(Sep);
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("one line") << QByteArray("abc\r\n") << QStringList{"abc"};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("blank lines") << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"};
    QTest::newRow("lone LF inside a line") << QByteArray("a\nb\r\n") << QStringList{"a\nb"};
    QTest::newRow("LF-only file is one line") << QByteArray("a\nb\nc\n") << QStringList{"a\nb\nc\n"};
    QTest::newRow("LF before CR belongs to the line") << QByteArray("a\n\rb") << QStringList{"a\n", "b"};
    QTest::newRow("CR alone ends a line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("only one LF after CR") << QByteArray("a\r\n\nb\r\n") << QStringList{"a", "\nb"};
    // The first CR ends "a"; the second, with nothing before it, ends an empty line and takes the
    // LF; "b" is the rest.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1Ac"
    // would be read as one character.
    QTest::newRow("Ctrl-Z mid-line ends the file") << QByteArray("a\r\nb\x1A" "c\r\nd\r\n") << QStringList{"a", "b"};
    QTest::newRow("Ctrl-Z after the last line end") << QByteArray("a\r\nb\r\n\x1A") << QStringList{"a", "b"};
    QTest::newRow("Ctrl-Z first") << QByteArray("\x1A" "abc\r\n") << QStringList();
    // The CR has already ended the line "a", so the Ctrl-Z leaves no rest and adds no empty line.
    QTest::newRow("Ctrl-Z between CR and LF") << QByteArray("a\r\x1A\n") << QStringList{"a"};
    QTest::newRow("separator byte inside text")
        << QByteArray("D\x87" "one\x87two\r\n") << QStringList{"D" + sep + "one" + sep + "two"};
    // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they are read as the
    // control characters of the same number, so that they can be written back unchanged.
    QTest::newRow("Windows-1252 letters")
        << QByteArray("\x80 \xe4\xf6\xfc \x81\x8d\x8f\x90\x9d \xff\r\n")
        << QStringList{QString::fromUtf8("\u20ac \u00e4\u00f6\u00fc \u0081\u008d\u008f\u0090\u009d \u00ff")};
    // The lengths are given because a literal taken without one would end at the NUL: 7 bytes in
    // the file, and 5 characters in the line once CR and LF are gone.
    QTest::newRow("NUL and control bytes") << QByteArray("a\0b\x01\t\r\n", 7) << QStringList{QString::fromLatin1("a\0b\x01\t", 5)};
    const QByteArray longLine(200000, 'x');
    QTest::newRow("no length limit") << longLine + "\r\n" << QStringList{QString(200000, QChar(u'x'))};
}

void TestRecords::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(splitTextLines(bytes), lines);
    // The main window keeps the lines as the file's bytes: the same lines.
    const RawLines raw = RawLines::fromFileBytes(bytes);
    QCOMPARE(raw.toStringList(), lines);
    QCOMPARE(raw.size(), lines.size());
    // Equality must go by the lines and not by the bytes they came from: "a\rb\r" read from a file
    // equals a RawLines built from "a" and "b".
    QCOMPARE(raw, RawLines(lines));
}

void TestRecords::writeLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no lines, no bytes") << QStringList() << QByteArray();
    // One empty line is two bytes and no lines are none; if the two were written alike, a file
    // with a single blank line would come back with no lines.
    QTest::newRow("one empty line") << QStringList{""} << QByteArray("\r\n");
    QTest::newRow("each line gets CR LF") << QStringList{"a", "b"} << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF written as is") << QStringList{"a\nb"} << QByteArray("a\nb\r\n");
    QTest::newRow("separator is byte 135") << QStringList{sepLine("D|x|y")} << QByteArray("D\x87x\x87y\r\n");
    QTest::newRow("euro and umlaut") << QStringList{QString::fromUtf8("\u20ac\u00e4")} << QByteArray("\x80\xe4\r\n");
}

void TestRecords::writeLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QCOMPARE(joinTextLines(lines), bytes);
    QCOMPARE(splitTextLines(bytes), lines);
    QCOMPARE(RawLines(lines).fileBytes(lines.size()), bytes);
    QCOMPARE(RawLines::fromFileBytes(bytes).fileBytes(lines.size()), bytes);
}

// A file read and written again is byte for byte the same once it is in the
// written form; otherwise it comes back in that form.
void TestRecords::fileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rewritten");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("records") << QByteArray("D\x87hi\r\nN01/02/2024\x87x\x87y\r\n\r\n")
                             << QByteArray("D\x87hi\r\nN01/02/2024\x87x\x87y\r\n\r\n");
    QTest::newRow("every byte 0x80-0xFF") << allHighBytes() + "\r\n" << allHighBytes() + "\r\n";
    QTest::newRow("last line gets its CR LF") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR alone becomes CR LF") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("Ctrl-Z and what follows dropped") << QByteArray("a\r\n\x1A junk") << QByteArray("a\r\n");
    // There is no CR in the file, so all of it is one line, "a\nb\n", and the writer adds CR LF
    // behind the last LF.
    QTest::newRow("LF-only file") << QByteArray("a\nb\n") << QByteArray("a\nb\n\r\n");
}

void TestRecords::fileRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, rewritten);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeFile(path, bytes);

    const QStringList lines = readTextFile(path);
    writeTextFile(path, lines);
    QCOMPARE(readFile(path), rewritten);
    // A second read must give the same lines even where the bytes changed: "a\rb\r" and its new
    // form "a\r\nb\r\n" both read as "a", "b".
    QCOMPARE(readTextFile(path), lines);
    // Writing must leave no second file, temporary or backup, beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"});
}

// A character with no byte in the set must never reach the file: the encoder
// would put a Ctrl-Z there and cut the file short on the next read.
void TestRecords::unencodableTextIsRefused()
{
    const QString polish = QString::fromUtf8("\u015br.");
    QVERIFY(!fitsCharset(polish));
    QVERIFY(!fitsCharset(QString::fromUtf8("\u65e5")));
    QVERIFY(fitsCharset(QString::fromUtf8("M\u00e4rz \u20ac")));
    QVERIFY(whyUnstorable(polish, FieldUse::FreeText).has_value());
    QVERIFY(!whyUnstorable(QStringLiteral("plain"), FieldUse::Field).has_value());
    // A separator inside a single field would split it in two on the next read, so FieldUse::Field
    // refuses what FieldUse::FreeText lets pass.
    QVERIFY(whyUnstorable(sepLine("a|b"), FieldUse::Field).has_value());
    QVERIFY(!whyUnstorable(sepLine("a|b"), FieldUse::FreeText).has_value());
    // A character outside the Basic Multilingual Plane, whole or cut in half.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80");
    QVERIFY(!fitsCharset(emoji));
    // left(2) counts UTF-16 units: it keeps "a" and the first half of the pair, a lone surrogate.
    QVERIFY(!fitsCharset(emoji.left(2)));
    QVERIFY(whyUnstorable(emoji, FieldUse::FreeText).value().contains(emoji.mid(1)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeFile(path, "old\r\n");
    // The first line could be written and the second could not; the old bytes must still be there
    // afterwards, not a file that holds the first line alone.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, writeTextFile(path, {QStringLiteral("a"), polish}));
    QCOMPARE(readFile(path), QByteArray("old\r\n"));
}

// Loading has a side effect where there is no file: loadMessageFile() writes the default one and
// returns its lines. The second load finds that file and must leave its bytes as they are.
void TestRecords::missingMessageFileGetsWelcome()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    const QStringList lines = loadMessageFile(path).toStringList();
    QCOMPARE(readFile(path), testing::defaultMessageFile());
    QCOMPARE(lines, QStringList{sepLine("D|Welcome to Quilday v3.20")});
    // Once it exists it is read, not recreated.
    QCOMPARE(loadMessageFile(path).toStringList(), lines);
    QCOMPARE(readFile(path), testing::defaultMessageFile());
}

// Zero bytes are a valid file with no messages. Only a missing file gets the default, or a user
// who removed the last message would find the welcome again.
void TestRecords::emptyMessageFileStaysEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    writeFile(path, QByteArray());
    QCOMPARE(loadMessageFile(path).toStringList(), QStringList());
    QCOMPARE(readFile(path), QByteArray());
}

void TestRecords::saveMessageFileLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    // Longer than what is saved over it, so any old byte left behind the new content would show.
    writeFile(path, QByteArray(5000, 'z'));
    // Records are stored as given: the small kind letter, the third field, the blank line and the
    // date without leading zeros all stay.
    saveMessageFile(path, QStringList{sepLine("D|a"), sepLine("n01/02/2024|b|extra"), QString(), sepLine("Y5/3/2020|\u00e4")});
    QCOMPARE(readFile(path), QByteArray("D\x87" "a\r\nn01/02/2024\x87" "b\x87" "extra\r\n\r\nY5/3/2020\x87\xe4\r\n"));

    // The last message removed: an empty file, not a missing one.
    saveMessageFile(path, RawLines());
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), QByteArray());
    QCOMPARE(loadMessageFile(path).toStringList(), QStringList());
}

// A failed read must not look like an empty file, or the next write would
// replace the messages with nothing.
void TestRecords::unreadableMessageFileThrows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    // A folder under the file's name exists but cannot be read as a file, and that holds whatever
    // rights the test runs with.
    QVERIFY(QDir(dir.path()).mkdir(MessFileName));
    QVERIFY_THROWS_EXCEPTION(QuilldayError, loadMessageFile(path));
}

// The counter of the format is 16 bits, but no line may be cut or wrapped.
void TestRecords::moreThan65535RecordsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    QStringList lines;
    // Each record carries its own number, so a line lost, doubled or moved would show in the last
    // comparison, not only in the count.
    for (int i = 0; i < MaxMessages + 10; ++i)
        lines << sepLine("D|") + QString::number(i);
    saveMessageFile(path, lines);
    const QStringList back = loadMessageFile(path).toStringList();
    QCOMPARE(back.size(), MaxMessages + 10);
    QCOMPARE(back, lines);
}

void TestRecords::parseRecordKindAndParameter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("text");

    QTest::newRow("daily") << sepLine("D|Welcome") << "D" << "" << "Welcome";
    QTest::newRow("small letter upper-cased") << sepLine("n01/02/2024|x") << "N" << "01/02/2024" << "x";
    QTest::newRow("blanks in parameter kept") << sepLine("M 5 |x") << "M" << " 5 " << "x";
    // Only ASCII letters are upper-cased; this one would otherwise become the capital umlaut.
    QTest::newRow("non-ASCII letter unchanged") << sepLine("\u00e4x|t") << "\u00e4" << "x" << "t";
    QTest::newRow("third field not in text") << sepLine("Wmon|a|b") << "W" << "mon" << "a";
    QTest::newRow("empty line has no kind") << QString() << "" << "" << "";
    QTest::newRow("leading separator has no kind") << sepLine("|t") << "" << "" << "t";
}

void TestRecords::parseRecordKindAndParameter()
{
    QFETCH(QString, line);
    QFETCH(QString, kind);
    QFETCH(QString, parameter);
    QFETCH(QString, text);
    const QByteArray bytes = encodeText(line);
    const RecordView r = viewRecord(bytes);
    // A kind of 0 means that the line has none. Otherwise it is one byte of the file's character
    // set and is decoded as such, since 0xE4 has to compare equal to the umlaut of the table.
    QCOMPARE(r.kind == 0 ? QString() : decodeText(QByteArrayView(&r.kind, 1)), kind);
    QCOMPARE(decodeText(r.parameter), parameter);
    QCOMPARE(decodeText(r.text()), text);
}

QD_TEST_MAIN(QCoreApplication, TestRecords)
#include "tst_records.moc"
