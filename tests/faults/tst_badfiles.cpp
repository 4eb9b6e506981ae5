// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and odd data files, loaded by the whole program and then quit
// without an edit: no crash, the conversion errors the user must see, and no
// line of the user's lost or changed by the quit. The message and scheme
// files come back as their lines were read, each with CR LF; the preferences
// are rewritten from the settings read; the jotter keeps every non-empty line.
#include "DataFiles.h"
#include "AppFixture.h"
#include "Constants.h"
#include "FileDiff.h"
#include "Isolation.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>

#include <functional>

using namespace qd;
using namespace qd::testing;

namespace {

// A literal with its NUL bytes.
template <std::size_t N>
QByteArray bytes(const char (&s)[N]) { return QByteArray(s, qsizetype(N - 1)); }

QByteArray scheme(const QByteArray &name)
{
    return name + Sep + "Arial" + Sep + "9" + Sep + "0" + Sep + "1" + Sep + "2" + Sep + "3";
}

const QByteArray TenMiB(10 * 1024 * 1024, 'x');

// Every byte value but the line end, Ctrl-Z and (for separated lines) the separator.
QByteArray everyByte(bool keepSep)
{
    QByteArray out;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != 26 && (keepSep || b != 0x87))
            out += char(b);
    }
    return out;
}

QByteArray manyLines(int n, const std::function<QByteArray(int)> &line)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += line(i) + "\r\n";
    return out;
}

QByteArray pastTheLastField()
{
    QByteArray line = "D";
    for (int i = 1; i <= 150; ++i)
        line += Sep + "f" + QByteArray::number(i);
    return line + "\r\n";
}

// The preferences file the quit writes on the fixture's clock, for a window
// whose colours were never changed.
QByteArray writtenPrefs(const QList<QByteArray> &flags, const QByteArray &runTimes = "0",
                        const QByteArray &font = "MS Sans Serif", const QByteArray &fontSize = "8")
{
    QByteArray out;
    for (const QByteArray &f : flags)
        out += f + "\r\n";
    return out + "Font\r\n" + font + "\r\nFontSize\r\n" + fontSize
        + "\r\nFontCol\r\n-2147483640\r\nPageCol\r\n-2147483643\r\nFormCol\r\n-2147483633\r\nJotCol\r\n-2147483643\r\n"
          "RunTimes\r\n"
        + runTimes + "\r\nLastLoaded\r\n09:41:07 on 20/12/2026\r\nPassiveDate\r\n20/12/2026\r\n";
}

} // namespace

class TestBadFiles : public QObject {
    Q_OBJECT
private slots:
    void loadThenQuit_data();
    void loadThenQuit();
    void changedListKeepsWhatFollowsCtrlZ();
};

void TestBadFiles::loadThenQuit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<int>("lines"); // lines read into the raw list; -1: not counted
    QTest::addColumn<QByteArray>("written");

    const QStringList none;
    const QString M = MessFileName, S = SchFileName, P = PrefFileName, J = JotFileName;
    auto row = [&](const QString &name, const char *tag) -> QTestData & {
        const char *what = name == M ? "messages" : name == S ? "schemes" : name == P ? "prefs" : "jotter";
        return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(what, tag)));
    };

    // ---- messages: every line stays, also those past a record that does not convert
    {
        const QByteArray f = rec("Mx", "bad first") + rec("D", "b");
        row(M, "bad record first") << M << f << QStringList{"'x' is not a valid integer value"} << 2 << f;
    }
    {
        const QByteArray f = rec("D", "a") + rec("Y1/13/2026", "bad") + rec("D", "c");
        row(M, "bad record in the middle") << M << f << QStringList{"'1/13/2026' is not a valid date"} << 3 << f;
    }
    {
        const QByteArray f = rec("D", "a") + "M13x";
        row(M, "bad record last, no line end") << M << f << QStringList{"'13x' is not a valid integer value"} << 2
                                               << f;
    }
    {
        const QByteArray f = "\r\n" + Sep + "no kind\r\n" + rec("Q", "unknown kind") + rec("D", "a");
        row(M, "lines without a known kind") << M << f << none << 4 << f;
    }
    {
        const QByteArray f = rec("D", bytes("a\0b")) + bytes("\0\0\r\n") + rec(bytes("N\0"), "c");
        row(M, "NUL bytes") << M << f << none << 3 << f;
    }
    {
        const QByteArray f = "D" + Sep + "a\rD" + Sep + "b\r\n";
        row(M, "lone CR ends a line") << M << f << none << 2 << f;
    }
    {
        const QByteArray f = "D" + Sep + "a\nD" + Sep + "b\r\n";
        row(M, "lone LF stays in the line") << M << f << none << 1 << f;
    }
    row(M, "Ctrl-Z after the last line") << M << rec("D", "a") + "\x1a" << none << 1 << rec("D", "a") + "\x1a";
    // Ctrl-Z ends the list, but what follows it stays in the file.
    row(M, "Ctrl-Z mid-file") << M << rec("D", "a") + "\x1a" + rec("D", "b") << none << 1
                              << rec("D", "a") + "\x1a" + rec("D", "b");
    row(M, "10 MB line") << M << rec("D", TenMiB) << none << 1 << rec("D", TenMiB);
    {
        const QByteArray f = manyLines(100000, [](int i) { return "D" + Sep + "message " + QByteArray::number(i); });
        row(M, "100,000 records") << M << f << none << 100000 << f;
    }
    row(M, "fields past the 99th separator") << M << pastTheLastField() << none << 1 << pastTheLastField();
    row(M, "empty file") << M << QByteArray() << none << 0 << QByteArray();
    row(M, "no final line end") << M << rec("D", "a") + "D" + Sep + "b" << none << 2
                                << rec("D", "a") + "D" + Sep + "b";
    row(M, "every byte value") << M << rec("D", everyByte(false)) << none << 1 << rec("D", everyByte(false));

    // ---- schemes: read as lines, converted only when applied
    {
        const QByteArray f = "garbage\r\n" + scheme("One") + "\r\n\r\n" + scheme("Two") + "\r\nx" + Sep + "y";
        row(S, "bad lines first, middle and last") << S << f << none << 5 << f;
    }
    {
        const QByteArray f = scheme(bytes("N\0me")) + "\r\n" + bytes("\0\r\n");
        row(S, "NUL bytes") << S << f << none << 2 << f;
    }
    row(S, "lone CR ends a line") << S << scheme("One") + "\r" + scheme("Two") + "\r\n" << none << 2
                                  << scheme("One") + "\r" + scheme("Two") + "\r\n";
    {
        const QByteArray f = scheme("One") + "\n" + scheme("Two") + "\r\n";
        row(S, "lone LF stays in the line") << S << f << none << 1 << f;
    }
    row(S, "Ctrl-Z mid-file") << S << scheme("One") + "\r\n\x1a" + scheme("Two") + "\r\n" << none << 1
                              << scheme("One") + "\r\n\x1a" + scheme("Two") + "\r\n";
    row(S, "10 MB line") << S << scheme(TenMiB) + "\r\n" << none << 1 << scheme(TenMiB) + "\r\n";
    {
        const QByteArray f = manyLines(100000, [](int i) { return scheme("Scheme " + QByteArray::number(i)); });
        row(S, "100,000 schemes") << S << f << none << 100000 << f;
    }
    row(S, "fields past the 99th separator") << S << pastTheLastField() << none << 1 << pastTheLastField();
    row(S, "empty file") << S << QByteArray() << none << 0 << QByteArray();
    row(S, "no final line end") << S << scheme("One") << none << 1 << scheme("One");
    row(S, "every byte value") << S << scheme(everyByte(false)) + "\r\n" << none << 1
                               << scheme(everyByte(false)) + "\r\n";

    // ---- preferences: the load stops at a bad value, the quit writes what was applied
    row(P, "bad value first") << P << QByteArray("FontSize\r\nbig\r\nClock\r\nRunTimes\r\n41\r\n")
                              << QStringList{"'big' is not a valid integer value"} << -1 << writtenPrefs({});
    row(P, "bad value in the middle") << P << QByteArray("Clock\r\nRunTimes\r\n41\r\nFontCol\r\n12x\r\nJotter\r\n")
                                      << QStringList{"'12x' is not a valid integer value"} << -1
                                      << writtenPrefs({"Clock"}, "42");
    row(P, "value key last") << P << QByteArray("Clock\r\nRunTimes\r\n41\r\nPageCol")
                             << QStringList{"'' is not a valid integer value"} << -1 << writtenPrefs({"Clock"}, "42");
    row(P, "lines that are no key") << P << QByteArray("junk\r\n\r\n Clock\r\nClock \r\nclock\r\nFONTSIZE\r\n12\r\n")
                                    << none << -1 << writtenPrefs({"Clock"}, "0", "MS Sans Serif", "12");
    row(P, "NUL bytes") << P << bytes("Jot\0ter\r\nFont\r\nAr\0ial\r\nClock\r\n") << none << -1
                        << writtenPrefs({"Clock"}, "0", bytes("Ar\0ial"));
    row(P, "lone CR ends a line") << P << QByteArray("Clock\rJotter\r\n") << none << -1
                                  << writtenPrefs({"Clock", "Jotter"});
    row(P, "lone LF stays in the line") << P << QByteArray("Clock\nJotter\r\n") << none << -1 << writtenPrefs({});
    row(P, "Ctrl-Z mid-file") << P << QByteArray("Clock\r\n\x1aJotter\r\n") << none << -1 << writtenPrefs({"Clock"});
    row(P, "10 MB font name") << P << "Font\r\n" + TenMiB + "\r\n" << none << -1
                              << writtenPrefs({}, "0", TenMiB.left(31));
    {
        // The counter is recomputed at each of its keys; the last one wins.
        const QByteArray f = manyLines(50000, [](int i) { return "RunTimes\r\n" + QByteArray::number(i); }) + "Clock";
        row(P, "100,000 lines") << P << f << none << -1 << writtenPrefs({"Clock"}, "50000");
    }
    row(P, "empty file") << P << QByteArray() << none << -1 << writtenPrefs({});
    row(P, "no final line end") << P << QByteArray("Clock\r\nRunTimes\r\n41") << none << -1
                                << writtenPrefs({"Clock"}, "42");

    // ---- jotter: every non-empty line, then one empty line from the save
    row(J, "empty lines first, middle and last") << J << QByteArray("\r\n\r\na\r\n\r\nb\r\n\r\n") << none << -1
                                                 << QByteArray("a\r\nb\r\n\r\n");
    row(J, "NUL bytes") << J << bytes("a\0b\r\n\0\r\n") << none << -1 << bytes("a\0b\r\n\0\r\n\r\n");
    row(J, "lone CR ends a line") << J << QByteArray("a\rb\r\n") << none << -1 << QByteArray("a\r\nb\r\n\r\n");
    // The box shows a lone LF as a line break and saves it as one.
    row(J, "lone LF") << J << QByteArray("a\nb\r\n") << none << -1 << QByteArray("a\r\nb\r\n\r\n");
    row(J, "Ctrl-Z mid-file") << J << QByteArray("a\r\n\x1a" "b\r\n") << none << -1 << QByteArray("a\r\n\r\n");
    {
        const QByteArray line = QByteArray("word ").repeated(TenMiB.size() / 5);
        row(J, "10 MB line") << J << line + "\r\n" << none << -1 << line + "\r\n\r\n";
    }
    // No blank at all: the box cannot wrap these at a word.
    row(J, "1 MB line without a blank") << J << TenMiB.left(1024 * 1024) + "\r\n" << none << -1
                                        << TenMiB.left(1024 * 1024) + "\r\n\r\n";
    row(J, "10 MB line without a blank") << J << TenMiB + "\r\n" << none << -1 << TenMiB + "\r\n\r\n";
    {
        const QByteArray f = manyLines(100000, [](int i) { return "note " + QByteArray::number(i); });
        row(J, "100,000 lines") << J << f << none << -1 << f + "\r\n";
    }
    row(J, "empty file") << J << QByteArray() << none << -1 << QByteArray("\r\n");
    row(J, "no final line end") << J << QByteArray("a\r\nb") << none << -1 << QByteArray("a\r\nb\r\n\r\n");
    row(J, "every byte value") << J << everyByte(true) + "\r\n" << none << -1 << everyByte(true) + "\r\n\r\n";
}

void TestBadFiles::loadThenQuit()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, errors);
    QFETCH(int, lines);
    QFETCH(QByteArray, written);

    AppFixture fx;
    fx.putFile(name, file);
    MainWindow &mf = fx.start();
    QCOMPARE(fx.prompter.errors(), errors);
    if (lines >= 0)
        QCOMPARE(name == MessFileName ? fx.session().messages().count() : fx.session().schemes().count(), lines);
    if (name == SchFileName)
        QCOMPARE(control<QListWidget>(mf, "SList")->count(), lines);
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    fx.prompter.clear();
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.prompter.errors(), QStringList{});
    QCOMPARE(fx.processEnds(), 1);
    QD_COMPARE_BYTES(fx.file(name), written);
}

// A hand-edited file may hold lines after a Ctrl-Z: the program never lists
// them, and a save of a changed list keeps them after the new lines.
void TestBadFiles::changedListKeepsWhatFollowsCtrlZ()
{
    const QByteArray tail = "\x1a" + rec("D", "after the end");
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "a") + tail);
    fx.putFile(SchFileName, scheme("One") + "\r\n" + tail);
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    QCOMPARE(fx.session().messages().count(), 1);

    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    control<QPushButton>(mf, "AddM")->click();
    control<QLineEdit>(fx.dialog(), "MessIn")->setText(QStringLiteral("new"));
    control<QPushButton>(fx.dialog(), "OKBut")->click();
    fx.prompter.answerInput(QStringLiteral("Two"));
    control<QPushButton>(mf, "AddSch")->click();
    QCOMPARE(fx.prompter.errors(), QStringList{});

    const QByteArray messages = fx.file(MessFileName);
    QVERIFY2(messages.startsWith(rec("D", "a")) && messages.endsWith("new\r\n" + tail), messages.constData());
    QCOMPARE(fx.session().messages().count(), 2);
    const QByteArray schemes = fx.file(SchFileName);
    QVERIFY2(schemes.startsWith(scheme("One") + "\r\nTwo") && schemes.endsWith("\r\n" + tail), schemes.constData());
    QCOMPARE(fx.session().schemes().count(), 2);

    // And the quit changes neither again.
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.file(MessFileName), messages);
    QCOMPARE(fx.file(SchFileName), schemes);
}

QD_TEST_MAIN(QApplication, TestBadFiles)
#include "tst_badfiles.moc"
