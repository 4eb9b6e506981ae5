// SPDX-License-Identifier: GPL-3.0-or-later
// The core alone and the window agree: the same data folder, started for the
// same day, evaluated for the same dates and quit, lists the same messages
// and leaves the same files, byte for byte.
#include "DialogDriver.h"
#include "Isolation.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>

using namespace qd;
using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

using Files = QMap<QString, QByteArray>;

// Each row's files go into two folders: one for the coreplay program, run as a separate process,
// and one for a window driven inside this test. Both start for Today, step through Dates and quit.
// The window's results are written out in the line format of coreplay, so that output, error text
// and final files can be compared directly. The folders are compared last, because both sides
// write to them as they quit.
const QDate Today(2026, 12, 20);
// A Sunday in February, a leap day, and a Monday on the day and month of the birthday record, so
// the dated, weekly, monthly and yearly records below have a date to fall on.
const QList<QDate> Dates{QDate(2027, 2, 28), QDate(2028, 2, 29), QDate(2026, 12, 21)};

// The map is keyed by file name, so comparing two of them also finds a file that exists on one
// side alone. Hidden files are not listed.
Files folderFiles(const QString &dir)
{
    Files out;
    for (const QString &name : QDir(dir).entryList(QDir::Files))
        out.insert(name, readFile(QDir(dir).filePath(name)));
    return out;
}

} // namespace

class TestCoreParity : public QObject {
    Q_OBJECT
private slots:
    void coreAloneMatchesTheWindow_data();
    void coreAloneMatchesTheWindow();
};

void TestCoreParity::coreAloneMatchesTheWindow_data()
{
    QTest::addColumn<Files>("files");
    const QByteArray messages = rec("D", "daily") + rec("N28/02/2027", "one date") + rec("WSun", "sundays")
                                + rec("M2", "all of February") + rec("Y29/02/2024", "leap day")
                                + rec("Y21/12/1990", "birthday") + rec("Q", "unknown kind") + rec("wmon", "mondays")
                                + "no line end";
    QTest::newRow("first run") << Files{};
    QTest::newRow("every kind, an earlier run")
        << Files{{MessFileName, messages},
                                     {PrefFileName, linesOf({"Clock", "CalOn", "Font", "Arial", "FontSize", "11",
                                                             "RunTimes", "41", "LastLoaded", "x", "PassiveDate",
                                                             "19/12/2026"})},
                                     {JotFileName, "one\r\n\r\ntwo\r\nno end"},
                                     {SchFileName, defaultSchemeFile() + "\r\n" + sepBytes("Mine|Arial")}};
    QTest::newRow("a bad value stops the start part way")
        << Files{{MessFileName, messages},
                                     {PrefFileName, linesOf({"Jotter", "FontSize", "big", "RunTimes", "3"})},
                                     {JotFileName, "kept as it is\r\n"}};
    QTest::newRow("a record that does not convert")
        << Files{{MessFileName, rec("D", "before") + rec("Mnine", "bad") + rec("D", "after")}};
}

void TestCoreParity::coreAloneMatchesTheWindow()
{
    QFETCH(Files, files);
    QTemporaryDir coreDir;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(QDir(coreDir.path()).filePath(it.key()), it.value());

    // The order is that of coreplay's command line. The time ends up in LastLoaded at the quit, so
    // the folders can match byte for byte only if the window quits at the same time.
    QStringList arguments{coreDir.path(), Today.toString(Qt::ISODate), "09:41:07", "en_GB"};
    for (QDate d : Dates)
        arguments << d.toString(Qt::ISODate);
    QProcess core;
    core.start(QStringLiteral(COREPLAY_BINARY), arguments);
    QVERIFY(core.waitForFinished(patience(60s)));
    const QByteArray coreOutput = core.readAllStandardOutput();
    const QByteArray coreError = core.readAllStandardError().trimmed();

    AppFixture fx;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        fx.putFile(it.key(), it.value());
    MainWindow &mf = fx.start();
    // Kept before the loop, which clears the prompter for each date so that (stopped) marks an
    // error of that date alone.
    const QStringList startErrors = fx.prompter.errors();
    QByteArray windowOutput;
    for (QDate d : Dates) {
        fx.prompter.clear();
        control<MonthCal>(mf, "Cal")->setDate(d);
        windowOutput += d.toString(Qt::ISODate).toUtf8() + ":";
        for (const QString &text : fx.session().day().dueTexts())
            windowOutput += " [" + text.toUtf8() + "]";
        windowOutput += fx.prompter.errors().isEmpty() ? "\n" : " (stopped)\n";
    }
    fx.prompter.clear();
    QVERIFY(guarded(fx.prompter, [&] { quitByMenu(mf); }));
    fx.stop();

    // An error stops both at the same step with the same text.
    QCOMPARE(core.exitCode(), 0);
    // coreplay ends an error with a newline; the trimming above makes its text comparable with the
    // joined messages.
    QCOMPARE(coreError, startErrors.join(QLatin1Char('\n')).toUtf8());
    QCOMPARE(coreOutput, windowOutput);
    // Guards against both sides agreeing on too little output: three dates must give three lines.
    QCOMPARE(coreOutput.count('\n'), Dates.size());
    QCOMPARE(folderFiles(coreDir.path()), folderFiles(fx.folder()));
}

QD_TEST_MAIN(QApplication, TestCoreParity)
#include "tst_coreparity.moc"
