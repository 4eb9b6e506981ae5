// SPDX-License-Identifier: GPL-3.0-or-later
// The jotter through the whole program: load at start, edit, save at quit.
#include "AppFixture.h"
#include "Constants.h"
#include "FileDiff.h"
#include "JotterEdit.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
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
    void tabLeavesTheJotter_data();
    void tabLeavesTheJotter();
    void notLoadedJotterTakesNothing();
    void switchedOffKeepsText();
    void largeFilesAreSavedWhole_data();
    void largeFilesAreSavedWhole();
    void editingALineShownInPieces();
    void pastedLargeTextIsSavedWhole_data();
    void pastedLargeTextIsSavedWhole();
    void manyLinesLoadedAsPasted();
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
    MainWindow &mf = fx.start();
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
             shown);
    quitByMenu(mf);
    QCOMPARE(fx.file(JotFileName), saved);
    // The next start drops the empty line the save added.
    MainWindow &next = fx.start();
    QCOMPARE(control<QPlainTextEdit>(next, "Jot")->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
             shown);
    QVERIFY(fx.prompter.shown.empty());
}

void TestJotterWindow::typedLinesAndEmptyLines()
{
    AppFixture fx;
    fx.putFile(JotFileName, QByteArray());
    MainWindow &mf = fx.start();
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QString());
    control<QPlainTextEdit>(mf, "Jot")->setFocus();
    QTest::keyClicks(control<QPlainTextEdit>(mf, "Jot"), "one");
    QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), Qt::Key_Return);
    QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), Qt::Key_Return);
    QTest::keyClicks(control<QPlainTextEdit>(mf, "Jot"), "two");
    QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), Qt::Key_Return,
                    Qt::ShiftModifier); // a line break within the paragraph
    QTest::keyClicks(control<QPlainTextEdit>(mf, "Jot"), "three");
    quitByMenu(mf);
    QCOMPARE(fx.file(JotFileName), QByteArray("one\r\n\r\ntwo\r\nthree\r\n"));
    MainWindow &next = fx.start();
    QCOMPARE(control<QPlainTextEdit>(next, "Jot")->toPlainText(), QString("one\ntwo\nthree\n"));

    // Emptying the jotter saves one line end; the next start shows it empty.
    control<QPlainTextEdit>(next, "Jot")->setFocus();
    QTest::keyClick(control<QPlainTextEdit>(next, "Jot"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control<QPlainTextEdit>(next, "Jot"), Qt::Key_Delete);
    quitByMenu(next);
    QCOMPARE(fx.file(JotFileName), QByteArray("\r\n"));
    QCOMPARE(control<QPlainTextEdit>(fx.start(), "Jot")->toPlainText(), QString());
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

// Drags text from another program onto the box and drops it there; true when
// the drop was taken.
bool dropText(QPlainTextEdit *box, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWidget *target = box->viewport();
    const QPoint at = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The program started and its window shown, with the focus in the jotter.
MainWindow &startInJotter(AppFixture &fx)
{
    MainWindow &mf = fx.start();
    mf.show();
    if (!QTest::qWaitForWindowExposed(&mf))
        qFatal("the window was never shown");
    control<QPlainTextEdit>(mf, "Jot")->setFocus();
    return mf;
}

// The quit as the user does it, with Escape.
void quitByEscape(MainWindow &mf) { QTest::keyClick(mf.focusWidget(), Qt::Key_Escape); }

// How many pixels of the box's text area are not its background.
int inkIn(QPlainTextEdit *box)
{
    const QImage image = box->viewport()->grab().toImage();
    const QRgb background = box->palette().color(QPalette::Base).rgb();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    }
    return ink;
}

} // namespace

void TestJotterWindow::refusesWhatTheFileCannotHold_data()
{
    QTest::addColumn<QString>("how"); // typed, composed (an input method), pasted or dropped
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("why"); // part of the notice; empty: none
    QTest::addColumn<QByteArray>("saved");

    const QString outside = QStringLiteral("the file's character set (Windows-1252) does not hold it");
    // Typed keys are refused one by one; the others go in.
    QTest::newRow("typed Cyrillic letter") << "typed" << QString::fromUtf8("abжc") << QString::fromUtf8("\"ж\"")
                                           << QByteArray("abc\r\n");
    QTest::newRow("typed emoji") << "typed" << QString::fromUtf8("a😀b") << outside << QByteArray("ab\r\n");
    QTest::newRow("typed euro sign") << "typed" << QString::fromUtf8("5€") << QString() << QByteArray("5\x80\r\n");
    QTest::newRow("composed Cyrillic word") << "composed" << QString::fromUtf8("ok жук") << QString::fromUtf8("\"ж\"")
                                            << QByteArray("\r\n");
    QTest::newRow("composed text that fits") << "composed" << QString::fromUtf8("café") << QString()
                                             << QByteArray("caf\xe9\r\n");
    // A paste or a drop goes in whole or not at all.
    for (const char *how : {"pasted", "dropped"}) {
        QTest::addRow("%s text with one character outside the set", how)
            << how << QString::fromUtf8("ok Ω end") << QString::fromUtf8("\"Ω\"") << QByteArray("\r\n");
        QTest::addRow("%s Ctrl-Z", how) << how << QString("keep\x1a" "this\nand that") << "Ctrl-Z"
                                        << QByteArray("\r\n");
        QTest::addRow("%s emoji among lines", how) << how << QString::fromUtf8("one\ntwo 😀\nthree") << outside
                                                   << QByteArray("\r\n");
        QTest::addRow("%s half of a surrogate pair", how)
            << how << (QStringLiteral("x") + QChar(0xd83d) + QStringLiteral("y")) << "Windows-1252"
            << QByteArray("\r\n");
        QTest::addRow("%s text that fits", how) << how << QString::fromUtf8("€ fine\r\nnext\tcolumn") << QString()
                                                << QByteArray("\x80 fine\r\nnext\tcolumn\r\n");
        QTest::addRow("%s line separators", how)
            << how << (QStringLiteral("a") + QChar::LineSeparator + "b" + QChar::ParagraphSeparator + "c") << QString()
            << QByteArray("a\r\nb\r\nc\r\n");
    }
}

// Ctrl-Z would end the file at the next load and lose what follows; a
// character outside the file's set has no byte. Both are refused where they
// come in, with a notice, instead of being lost at the quit; and a paste or a
// drop that is refused puts in nothing of its text, not the rest of it.
void TestJotterWindow::refusesWhatTheFileCannotHold()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, why);
    QFETCH(QByteArray, saved);

    AppFixture fx;
    fx.putFile(JotFileName, QByteArray());
    MainWindow &mf = startInJotter(fx);
    QWidget *focused = mf.focusWidget();
    QCOMPARE(focused, control<QPlainTextEdit>(mf, "Jot"));
    if (how == "pasted") {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
    } else if (how == "dropped") {
        QCOMPARE(dropText(control<QPlainTextEdit>(mf, "Jot"), input), why.isEmpty());
    } else if (how == "composed") {
        QInputMethodEvent composing(input, {});
        QApplication::sendEvent(focused, &composing);
        QInputMethodEvent done;
        done.setCommitString(input);
        QApplication::sendEvent(focused, &done);
    } else {
        typeText(focused, input);
    }
    // A refused drop says why once the drop is over.
    QTRY_COMPARE(fx.prompter.notices().size(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty()) {
        const QString notice = fx.prompter.notices().first();
        QVERIFY2(notice.startsWith("The jotter cannot keep that text: ") && notice.contains(why), qPrintable(notice));
    }
    if (how != "typed" && !why.isEmpty())
        QVERIFY(control<QPlainTextEdit>(mf, "Jot")->document()->isEmpty());
    QVERIFY(control<QPlainTextEdit>(mf, "Jot")->document()->firstBlock().layout()->preeditAreaText().isEmpty());
    QCoreApplication::processEvents(); // and nothing more is said later
    QCOMPARE(fx.prompter.notices().size(), why.isEmpty() ? 0 : 1);
    quitByEscape(mf);
    QCOMPARE(fx.processEnds(), 1);
    QVERIFY(fx.prompter.errors().isEmpty());
    QCOMPARE(fx.file(JotFileName), saved);
}

void TestJotterWindow::tabLeavesTheJotter_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("Tab") << Qt::Key_Tab << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Tab") << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Backtab") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Tab") << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

// The jotter is one stop of the window's Tab cycle: Tab never types a tab
// there, and a tab already in the text stays.
void TestJotterWindow::tabLeavesTheJotter()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, leaves);

    AppFixture fx;
    fx.putFile(JotFileName, "a\tb\r\n");
    MainWindow &mf = startInJotter(fx);
    QPlainTextEdit *jotter = control<QPlainTextEdit>(mf, "Jot");
    for (int i = 0; i < 3; ++i) {
        jotter->setFocus();
        QCOMPARE(mf.focusWidget(), jotter);
        QTest::keyClick(mf.focusWidget(), key, modifiers);
        if (leaves)
            QVERIFY(mf.focusWidget() != jotter);
    }
    QCOMPARE(jotter->toPlainText(), QString("a\tb\n"));
    quitByEscape(mf);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.file(JotFileName), QByteArray("a\tb\r\n\r\n"));
}

// When the start-up stops before the jotter file is read (here at a bad
// preferences value), the quit leaves that file alone; so the jotter takes
// nothing that would be lost, and says so.
void TestJotterWindow::notLoadedJotterTakesNothing()
{
    AppFixture fx;
    // The jotter switched on before the bad value: it is shown, and can take
    // the focus.
    fx.putFile(PrefFileName, "Jotter\r\nFontSize\r\nbig\r\n");
    fx.putFile(JotFileName, "stored\r\n");
    MainWindow &mf = startInJotter(fx);
    QCOMPARE(fx.prompter.errors(), QStringList{"'big' is not a valid integer value"});
    fx.prompter.clear();
    QVERIFY(control<QPlainTextEdit>(mf, "Jot")->isReadOnly());
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->placeholderText(),
             QString("The jotter file was not loaded, so the jotter is read-only: "
                     "nothing typed here could be saved."));
    QVERIFY(inkIn(control<QPlainTextEdit>(mf, "Jot")) > 0); // the placeholder is drawn

    QWidget *focused = mf.focusWidget();
    QCOMPARE(focused, control<QPlainTextEdit>(mf, "Jot"));
    typeText(focused, "typed");
    QTest::keyClick(focused, Qt::Key_Return);
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!dropText(control<QPlainTextEdit>(mf, "Jot"), "dropped"));
    QVERIFY(control<QPlainTextEdit>(mf, "Jot")->document()->isEmpty());
    quitByEscape(mf);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.prompter.shown.size(), size_t(0));
    QCOMPARE(fx.file(JotFileName), QByteArray("stored\r\n"));

    // Loaded, an empty jotter is editable and shows nothing.
    fx.putFile(PrefFileName, "Jotter\r\n");
    fx.putFile(JotFileName, "\r\n");
    MainWindow &next = startInJotter(fx);
    QVERIFY(!control<QPlainTextEdit>(next, "Jot")->isReadOnly());
    QCOMPARE(control<QPlainTextEdit>(next, "Jot")->placeholderText(), QString());
    typeText(next.focusWidget(), "typed");
    quitByEscape(next);
    QCOMPARE(fx.file(JotFileName), QByteArray("typed\r\n"));
}

void TestJotterWindow::switchedOffKeepsText()
{
    AppFixture fx;
    fx.putFile(JotFileName, "notes\r\n");
    MainWindow &mf = fx.start();
    QVERIFY(control<QCheckBox>(mf, "Jotter")->isChecked());
    control<QAction>(mf, "JotOff")->trigger();
    QVERIFY(!control<QCheckBox>(mf, "Jotter")->isChecked());
    quitByMenu(mf);
    QVERIFY(!fx.file(PrefFileName).contains("Jotter"));
    QCOMPARE(fx.file(JotFileName), QByteArray("notes\r\n\r\n"));
    MainWindow &next = fx.start();
    QVERIFY(!control<QCheckBox>(next, "Jotter")->isChecked());
    QCOMPARE(control<QPlainTextEdit>(next, "Jot")->toPlainText(), QString("notes\n"));
    control<QAction>(next, "JotOn")->trigger();
    QVERIFY(control<QCheckBox>(next, "Jotter")->isChecked());
}

namespace {

constexpr qsizetype MB = 1000 * 1000;

// Every byte value but the line end and Ctrl-Z.
QByteArray everyByte()
{
    QByteArray out;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != 26)
            out += char(b);
    }
    return out;
}

} // namespace

void TestJotterWindow::largeFilesAreSavedWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("10 MB line without a blank") << QByteArray(10 * MB - 2, 'x') + "\r\n";
    QTest::newRow("10 MB line of words") << QByteArray("word ").repeated(2 * MB - 1) + "\r\n";
    QTest::newRow("10 MB of one-letter lines") << QByteArray("n\r\n").repeated(10 * MB / 3);
    QTest::newRow("200,000 lines of a letter outside ASCII") << QByteArray("\xe9\r\n").repeated(200000);
    {
        QByteArray mixed;
        for (int i = 0; i < 2; ++i) {
            mixed += QByteArray("a note\r\n").repeated(MB / 8) + QByteArray(MB, 'y') + "\r\n"
                + QByteArray("some words ").repeated(MB / 11) + "\r\n" + QByteArray("n\r\n").repeated(MB / 3);
        }
        QTest::newRow("mixed") << mixed;
    }
    QTest::newRow("long line of every byte value") << everyByte().repeated(400) + "\r\nnext\r\n";
}

// A line far longer than the box, or very many lines, are shown and kept as
// they are: the quit writes back the file as read, with the one empty line
// every save adds.
void TestJotterWindow::largeFilesAreSavedWhole()
{
    QFETCH(QByteArray, file);
    AppFixture fx;
    fx.putFile(JotFileName, file);
    MainWindow &mf = startInJotter(fx);
    QCoreApplication::processEvents();
    QVERIFY(fx.prompter.shown.empty());
    quitByEscape(mf);
    QCOMPARE(fx.processEnds(), 1);
    QVERIFY(fx.prompter.shown.empty());
    QD_COMPARE_BYTES(fx.file(JotFileName), file + "\r\n");
}

// A line without a blank is shown in pieces of JotterEdit::MaxRun
// characters. Keys at the ends of pieces act on the line as it looks, and the
// divisions never reach the file or the clipboard.
void TestJotterWindow::editingALineShownInPieces()
{
    const QByteArray digits = QByteArray("0123456789").repeated(MB / 10);
    AppFixture fx;
    fx.putFile(JotFileName, digits + "\r\n");
    MainWindow &mf = startInJotter(fx);
    QTextDocument *doc = control<QPlainTextEdit>(mf, "Jot")->document();
    const int piece = int(JotterEdit::MaxRun);
    QCOMPARE(doc->findBlockByNumber(1).position(), piece + 1);
    auto caretAt = [&](int position, int anchor = -1) {
        QTextCursor c(doc);
        c.setPosition(anchor < 0 ? position : anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        control<QPlainTextEdit>(mf, "Jot")->setTextCursor(c);
    };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(mf.focusWidget(), key, modifiers);
    };
    QByteArray line = digits;

    // Backspace at the start of a piece takes the character before it.
    caretAt(piece + 1);
    press(Qt::Key_Backspace);
    line.remove(piece - 1, 1);
    // Delete at the end of a piece takes the first character of the next.
    caretAt(piece - 1);
    press(Qt::Key_Delete);
    line.remove(piece - 1, 1);
    // Typed in the middle of a piece.
    caretAt(piece + 100);
    typeText(mf.focusWidget(), "A");
    line.insert(piece + 99, 'A');

    // Copy and cut across the end of a piece: the characters on either side.
    const int third = doc->findBlockByNumber(2).position();
    caretAt(third + 2, third - 2);
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(line.mid(third - 3, 3)));
    const int blocks = doc->blockCount();
    press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(line.mid(third - 3, 3)));
    press(Qt::Key_Z, Qt::ControlModifier); // and undone: the division comes back
    QCOMPARE(doc->blockCount(), blocks);

    // Enter where a piece begins breaks the line there, with no empty line.
    caretAt(third);
    press(Qt::Key_Return);
    QCOMPARE(doc->blockCount(), blocks);
    line.insert(third - 2, "\r\n");
    // Enter at the end of a piece likewise, and Enter within one. In the
    // file, each division before a place is one character less, or one more
    // where it became a line end.
    const int fourth = doc->findBlockByNumber(3).position();
    caretAt(fourth - 1);
    press(Qt::Key_Enter);
    line.insert(fourth - 1 - 2 + 2, "\r\n");
    caretAt(fourth + 10);
    press(Qt::Key_Return);
    line.insert(fourth + 10 - 3 + 2 * 2, "\r\n");
    QCOMPARE(doc->blockCount(), blocks + 1);
    // Lines pasted within a piece are lines of their own.
    const int fifth = doc->findBlockByNumber(5).position();
    caretAt(fifth + 10);
    QGuiApplication::clipboard()->setText("p\nq");
    press(Qt::Key_V, Qt::ControlModifier);
    line.insert(fifth + 10 - 5 + 3 * 2, "p\r\nq");

    quitByEscape(mf);
    QVERIFY(fx.prompter.shown.empty());
    QD_COMPARE_BYTES(fx.file(JotFileName), line + "\r\n\r\n");
}

void TestJotterWindow::pastedLargeTextIsSavedWhole_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("saved"); // the pasted text in the file
    QTest::newRow("1 MB line without a blank") << QString(MB, u'y') << QByteArray(MB, 'y');
    QTest::newRow("1 MB line of words") << QString("word ").repeated(MB / 5) << QByteArray("word ").repeated(MB / 5);
    QTest::newRow("200,000 short lines") << QString("note\n").repeated(200000)
                                         << QByteArray("note\r\n").repeated(200000);
}

// A large paste goes in whole and is saved as it was, wherever it lands.
void TestJotterWindow::pastedLargeTextIsSavedWhole()
{
    QFETCH(QString, pasted);
    QFETCH(QByteArray, saved);
    AppFixture fx;
    fx.putFile(JotFileName, "before after\r\n");
    MainWindow &mf = startInJotter(fx);
    QTextCursor c(control<QPlainTextEdit>(mf, "Jot")->document());
    c.setPosition(7);
    control<QPlainTextEdit>(mf, "Jot")->setTextCursor(c);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(mf.focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // Pasted again where the first paste ended.
    QTest::keyClick(mf.focusWidget(), Qt::Key_V, Qt::ControlModifier);
    quitByEscape(mf);
    QVERIFY(fx.prompter.shown.empty());
    QD_COMPARE_BYTES(fx.file(JotFileName), "before " + saved + saved + "after\r\n\r\n");
}

// A text of very many lines is shown in the same blocks whether it is
// loaded at the start or pasted into an empty jotter: the lines of a block
// are as many as a block takes, and as long, whatever ends them.
void TestJotterWindow::manyLinesLoadedAsPasted()
{
    QString text;
    for (int i = 0; i < 150000; ++i) {
        // Now and then lines long enough that a block is full before it has
        // its thousand lines.
        text += (i % 5000 < 20) ? QString(4000, QChar(u'a' + i % 26)) : QString::number(i % 10);
        text += i % 7 == 0 ? QStringLiteral("\n") : i % 11 == 0 ? QStringLiteral("\r") : QStringLiteral("\r\n");
    }
    JotterEdit loaded, pasted;
    loaded.load(text);
    pasted.load(QString());
    QGuiApplication::clipboard()->setText(text);
    pasted.paste();
    QTextDocument *a = loaded.document(), *b = pasted.document();
    QVERIFY(a->blockCount() > 150);
    QCOMPARE(a->blockCount(), b->blockCount());
    for (QTextBlock x = a->begin(), y = b->begin(); x.isValid(); x = x.next(), y = y.next())
        QVERIFY2(x.text() == y.text(), qPrintable(QStringLiteral("block %1 differs").arg(x.blockNumber())));
    QCOMPARE(loaded.fileText(), pasted.fileText());
}

QD_TEST_MAIN(QApplication, TestJotterWindow)
#include "tst_jotterwindow.moc"
