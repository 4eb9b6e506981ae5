// The jotter through the whole program: load at start, edit, save at quit.
#include "AppFixture.h"
#include "Constants.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QtTest>

using namespace qd;

class TestJotterWindow : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void typedLinesAndEmptyLines();
    void refusesWhatTheFileCannotHold_data();
    void refusesWhatTheFileCannotHold();
    void switchedOffKeepsText();
};

void TestJotterWindow::roundTrip_data()
{
    QTest::addColumn<QByteArray>("file"); // "<missing>": no file
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("default file")
        << QByteArray("<missing>")
        << QString("Welcome to Quillday v3.20\n"
                   "This is the Jotter. You can type stuff here and it will be here when you reload.\n"
                   "Write to the Quillday team at quillday@example.org\n"
                   "Happy jotting, the Quillday team\n")
        << QByteArray("Welcome to Quillday v3.20\r\n"
                      "This is the Jotter. You can type stuff here and it will be here when you reload.\r\n"
                      "Write to the Quillday team at quillday@example.org\r\n"
                      "Happy jotting, the Quillday team\r\n\r\n");
    QTest::newRow("empty jotter") << QByteArray("\r\n") << QString() << QByteArray("\r\n");
    QTest::newRow("empty line between two lines") << QByteArray("one\r\n\r\ntwo\r\n") << QString("one\ntwo\n")
                                                  << QByteArray("one\r\ntwo\r\n\r\n");
    QTest::newRow("last line without a line end") << QByteArray("one\r\ntwo") << QString("one\ntwo\n")
                                                  << QByteArray("one\r\ntwo\r\n\r\n");
    QTest::newRow("no-break space and Windows-1252 letters")
        << QByteArray("a\xa0" "b \x80\xe9\r\n") << QString::fromUtf8("a\u00a0b €é\n")
        << QByteArray("a\xa0" "b \x80\xe9\r\n\r\n");
}

void TestJotterWindow::roundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);

    AppFixture fx;
    if (file != "<missing>")
        fx.putFile(JotFileName, file);
    TMF &mf = fx.start();
    QCOMPARE(mf.Jot->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
    mf.PrepExit();
    QCOMPARE(fx.file(JotFileName), saved);
    // The next start drops the empty line the save added.
    TMF &next = fx.start();
    QCOMPARE(next.Jot->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
    QVERIFY(fx.prompter.shown.empty());
}

void TestJotterWindow::typedLinesAndEmptyLines()
{
    AppFixture fx;
    fx.putFile(JotFileName, QByteArray());
    TMF &mf = fx.start();
    QCOMPARE(mf.Jot->toPlainText(), QString());
    mf.Jot->setFocus();
    QTest::keyClicks(mf.Jot, "one");
    QTest::keyClick(mf.Jot, Qt::Key_Return);
    QTest::keyClick(mf.Jot, Qt::Key_Return);
    QTest::keyClicks(mf.Jot, "two");
    QTest::keyClick(mf.Jot, Qt::Key_Return, Qt::ShiftModifier); // a line break within the paragraph
    QTest::keyClicks(mf.Jot, "three");
    mf.PrepExit();
    QCOMPARE(fx.file(JotFileName), QByteArray("one\r\n\r\ntwo\r\nthree\r\n"));
    TMF &next = fx.start();
    QCOMPARE(next.Jot->toPlainText(), QString("one\ntwo\nthree\n"));

    // Emptying the jotter saves one line end; the next start shows it empty.
    next.Jot->setFocus();
    QTest::keyClick(next.Jot, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(next.Jot, Qt::Key_Delete);
    next.PrepExit();
    QCOMPARE(fx.file(JotFileName), QByteArray("\r\n"));
    QCOMPARE(fx.start().Jot->toPlainText(), QString());
}

void TestJotterWindow::refusesWhatTheFileCannotHold_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("typed Cyrillic letter") << false << QString::fromUtf8("abжc") << true << QByteArray("abc\r\n");
    QTest::newRow("typed emoji") << false << QString::fromUtf8("a😀b") << true << QByteArray("ab\r\n");
    QTest::newRow("typed euro sign") << false << QString::fromUtf8("5€") << false << QByteArray("5\x80\r\n");
    QTest::newRow("pasted Ctrl-Z") << true << QString("keep\x1a" "this\nand that") << true
                                   << QByteArray("keepthis\r\nand that\r\n");
    QTest::newRow("pasted text outside the set") << true << QString::fromUtf8("x☃y") << true << QByteArray("xy\r\n");
    QTest::newRow("pasted text that fits") << true << QString::fromUtf8("€ fine\r\nnext") << false
                                           << QByteArray("\x80 fine\r\nnext\r\n");
}

namespace {

// Types text key by key, as a keyboard with any layout would deliver it.
void typeText(QWidget *w, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, one, Qt::NoModifier);
    }
}

} // namespace

// Ctrl-Z would end the file at the next load and lose what follows; a
// character outside the file's set has no byte. Both are refused where
// they come in, with a notice, instead of being lost at the quit.
void TestJotterWindow::refusesWhatTheFileCannotHold()
{
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(bool, refused);
    QFETCH(QByteArray, saved);

    AppFixture fx;
    fx.putFile(JotFileName, QByteArray());
    TMF &mf = fx.start();
    mf.Jot->setFocus();
    if (paste) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(mf.Jot, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(mf.Jot, input);
    }
    QCOMPARE(fx.prompter.notices().size(), refused ? 1 : 0);
    mf.PrepExit();
    QVERIFY(fx.prompter.errors().isEmpty());
    QCOMPARE(fx.file(JotFileName), saved);
}

void TestJotterWindow::switchedOffKeepsText()
{
    AppFixture fx;
    fx.putFile(JotFileName, "notes\r\n");
    TMF &mf = fx.start();
    QVERIFY(mf.Jotter->isChecked());
    mf.JotOff->trigger();
    QVERIFY(!mf.Jotter->isChecked());
    mf.PrepExit();
    QVERIFY(!fx.file(PrefFileName).contains("Jotter"));
    QCOMPARE(fx.file(JotFileName), QByteArray("notes\r\n\r\n"));
    TMF &next = fx.start();
    QVERIFY(!next.Jotter->isChecked());
    QCOMPARE(next.Jot->toPlainText(), QString("notes\n"));
    next.JotOn->trigger();
    QVERIFY(next.Jotter->isChecked());
}

QTEST_MAIN(TestJotterWindow)
#include "tst_jotterwindow.moc"
