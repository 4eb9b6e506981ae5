// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user actions that write a data file, driven through the real widgets:
// OK in the message dialog (adding and changing), Remove, adding and removing
// a colour scheme and the quit. A fault test arranges the folder, lets the action fail
// once under its fault, lifts the fault and lets the same action run again.
#include "DialogDriver.h"
#include "Isolation.h"
#include "SchemeFile.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

// Stops the calling test function when a helper's check failed.
#define QD_CHECKED(call)                   \
    do {                                   \
        call;                              \
        if (QTest::currentTestFailed())    \
            return;                        \
    } while (false)

namespace qd::faults {

// Quit: Escape on the main window (as the Quit items); Close: the window
// manager's close, which goes through the window's close query.
// RemoveScheme: Remove on the Preferences page, answered Yes, for the second scheme.
enum class Path { AddMessage, ChangeMessage, RemoveMessage, AddScheme, Quit, Close, RemoveScheme };

inline bool quits(Path path) { return path == Path::Quit || path == Path::Close; }

// The actions each condition is tried with, and the file that is made to
// fail under each.
struct Write {
    const char *name;
    Path path;
    QString target;
};
inline const QList<Write> &everyWrite()
{
    static const QList<Write> writes{
        {"OK adding", Path::AddMessage, MessFileName},
        {"OK changing", Path::ChangeMessage, MessFileName},
        {"Remove", Path::RemoveMessage, MessFileName},
        {"adding a scheme", Path::AddScheme, SchFileName},
        {"quit, messages", Path::Quit, MessFileName},
    };
    return writes;
}

// The quit writes the files in this order and stops at the first that fails.
inline const QStringList &quitOrder()
{
    static const QStringList order{MessFileName, PrefFileName, JotFileName, SchFileName};
    return order;
}

// Lines of about the given number of bytes in all.
inline QByteArrayList messageLines(int bytes)
{
    QByteArrayList out;
    for (int n = 1, size = 0; size < bytes; ++n) {
        out << rec("D", "message " + QByteArray::number(n).rightJustified(4, '0') + ' ' + QByteArray(40, 'm'));
        size += out.last().size();
    }
    return out;
}

inline QByteArray schemeLines(int bytes)
{
    QByteArray out;
    for (int n = 1; out.size() < bytes; ++n)
        out += "Scheme " + QByteArray::number(n).rightJustified(4, '0') + testing::sepBytes("|Arial|10|0|16777215|-2147483633|16777215")
               + "\r\n";
    return out;
}

inline QByteArray jotterLines(int bytes)
{
    QByteArray out;
    for (int n = 1; out.size() < bytes; ++n)
        out += "jotter line " + QByteArray::number(n).rightJustified(4, '0') + ' ' + QByteArray(40, 'j') + "\r\n";
    return out;
}

inline const QByteArray &prefsBytes()
{
    static const QByteArray bytes("Jotter\r\nFont\r\nArial\r\nFontSize\r\n10\r\nFontCol\r\n0\r\nPageCol\r\n16777215\r\n"
                                  "FormCol\r\n-2147483633\r\nJotCol\r\n16777215\r\nRunTimes\r\n5\r\n"
                                  "LastLoaded\r\n08:00:00 on 14/01/2027\r\nPassiveDate\r\n14/01/2027\r\n");
    return bytes;
}

inline const QDate Today(2027, 1, 15);
inline const QDate Picked(2027, 1, 20); // a Wednesday
inline const QString Typed = QStringLiteral("Dentist at ten");
inline const QByteArray TypedRecord = rec("WWed", Typed.toLatin1());
inline const QString SchemeName = QStringLiteral("Evening");
inline const QString Jotted = QStringLiteral("call the plumber");

// One user action on a data folder: arranged, tried, checked.
class Trial {
public:
    // target: the file whose write is to fail; size: the bytes it holds
    // (the others hold a few lines).
    Trial(Path path, const QString &target, int size) : m_path(path), m_target(target)
    {
        m_messages = messageLines(target == MessFileName ? size : 100);
        // With no room at all the quit must get past the message file to
        // reach the preferences: an empty file needs no block.
        if (quits(path) && target == PrefFileName)
            m_messages.clear();
        m_files[MessFileName] = m_messages.join();
        m_files[PrefFileName] = prefsBytes();
        m_files[JotFileName] = jotterLines(target == JotFileName ? size : 100);
        m_files[SchFileName] = schemeLines(target == SchFileName ? size : 100);
    }

    AppFixture fx;

    // What the target holds before the action; the action changes it by a line at most.
    QByteArray targetBytes() const { return m_files.value(m_target); }
    MainWindow &mf() { return *fx.window(); }

    // Puts the files into folder, starts the program and gets the action's
    // input ready, up to the click that writes.
    void arrange(const QString &folder)
    {
        fx.useFolder(folder);
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            fx.putFile(it.key(), it.value());
        fx.clock.set(QDateTime(Today, QTime(9, 0, 0)));
        MainWindow &w = fx.start();
        QVERIFY(fx.prompter.errors().isEmpty());
        m_raw = fx.session().messages().lines().toStringList();
        m_schemes = fx.session().schemes().lines();
        MessageDialog *af = fx.dialog();
        switch (m_path) {
        case Path::AddMessage:
        case Path::ChangeMessage:
            showAddRem(w);
            if (m_path == Path::ChangeMessage) {
                clickRow(w, 1);
                click(control<QPushButton>(w, "ChangeM"));
            } else {
                click(control<QPushButton>(w, "AddM"));
            }
            checkOpen(fx, m_path == Path::ChangeMessage ? QStringLiteral("Change a message") : QStringLiteral("Add a message"));
            clickDay(control<MonthCal>(af, "ACal"), Picked.day());
            click(control<QRadioButton>(af, "Weekly"));
            control<QLineEdit>(af, "MessIn")->selectAll();
            QTest::keyClicks(control<QLineEdit>(af, "MessIn"), Typed);
            QCOMPARE(control<MonthCal>(af, "ACal")->date(), Picked);
            break;
        case Path::RemoveMessage:
            showAddRem(w);
            clickRow(w, 1);
            break;
        case Path::AddScheme:
            w.show();
            control<QTabWidget>(w, "Page")->setCurrentWidget(control<QWidget>(w, "PrefsTab"));
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            break;
        case Path::RemoveScheme: {
            w.show();
            control<QTabWidget>(w, "Page")->setCurrentWidget(control<QWidget>(w, "PrefsTab"));
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QListWidgetItem *item = control<QListWidget>(w, "SList")->item(1);
            QVERIFY(item);
            QTest::mouseClick(control<QListWidget>(w, "SList")->viewport(), Qt::LeftButton, {},
                              control<QListWidget>(w, "SList")->visualItemRect(item).center());
            QVERIFY(item->isSelected());
            break;
        }
        case Path::Quit:
        case Path::Close:
            w.show();
            control<QTabWidget>(w, "Page")->setCurrentWidget(control<QWidget>(w, "PrefsTab"));
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Settings and a jotter line that only the quit saves.
            click(control<QCheckBox>(w, "Clock"));
            QVERIFY(control<QCheckBox>(w, "Clock")->isChecked());
            control<QPlainTextEdit>(w, "Jot")->moveCursor(QTextCursor::End);
            QTest::keyClicks(control<QPlainTextEdit>(w, "Jot"), Jotted);
            break;
        }
    }

    // The click that writes, as the user gives it.
    void act()
    {
        MainWindow &w = mf();
        switch (m_path) {
        case Path::AddMessage:
        case Path::ChangeMessage: click(control<QPushButton>(fx.dialog(), "OKBut")); break;
        case Path::RemoveMessage:
            fx.prompter.answerAsk(true);
            click(control<QPushButton>(w, "RemoveM"));
            break;
        case Path::AddScheme:
            fx.prompter.answerInput(SchemeName);
            click(control<QPushButton>(w, "AddSch"));
            break;
        case Path::RemoveScheme:
            fx.prompter.answerAsk(true);
            click(control<QPushButton>(w, "RemSch"));
            break;
        case Path::Quit:
            QTest::keyClick(&w, Qt::Key_Escape);
            break;
        case Path::Close:
            w.close();
            break;
        }
    }

    // The files the failed action may have written before it reached the
    // target: only the quit writes more than one.
    QStringList writtenBefore() const
    {
        return quits(m_path) ? quitOrder().mid(0, quitOrder().indexOf(m_target)) : QStringList();
    }

    // After a failed act(): one error box with the system's reason and the
    // file's name, the folder as it was, and nothing of the input lost.
    void checkFailed(const qd::testing::FolderSnapshot &before, const QString &reason)
    {
        const QStringList errors = fx.prompter.errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(QDir::toNativeSeparators(fx.path(m_target))), qPrintable(errors.first()));
        QVERIFY2(!errors.first().contains(QStringLiteral("Unknown error")), qPrintable(errors.first()));

        const auto after = qd::testing::FolderSnapshot::take(fx.folder());
        QStringList wrong;
        QStringList all = before.names() + after.names();
        all.removeDuplicates();
        for (const QString &name : all) {
            if (name == QStringLiteral("filler"))
                continue;
            if (!after.names().contains(name))
                wrong << name + QStringLiteral(" vanished");
            else if (!before.names().contains(name))
                wrong << name + QStringLiteral(" appeared");
            else if (after.hash(name) != before.hash(name) && !writtenBefore().contains(name))
                wrong << name + QStringLiteral(" changed");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
        QCOMPARE(fx.file(m_target), m_files.value(m_target));

        MainWindow &w = mf();
        MessageDialog *af = fx.dialog();
        QCOMPARE(fx.session().messages().lines().toStringList(), m_raw);
        QCOMPARE(fx.session().messages().count(), int(m_raw.size()));
        QCOMPARE(fx.session().schemes().lines(), m_schemes);
        QCOMPARE(fx.session().schemes().count(), int(m_schemes.size()));
        switch (m_path) {
        case Path::AddMessage:
        case Path::ChangeMessage:
            QVERIFY(af->isVisible());
            QVERIFY(w.isHidden());
            QCOMPARE(control<QLineEdit>(af, "MessIn")->text(), Typed);
            QCOMPARE(control<MonthCal>(af, "ACal")->date(), Picked);
            QVERIFY(control<QRadioButton>(af, "Weekly")->isChecked());
            QVERIFY(fx.session().editing());
            QCOMPARE(fx.session().editedLine(), m_path == Path::ChangeMessage ? std::optional<int>(1) : std::nullopt);
            break;
        case Path::RemoveMessage:
            QCOMPARE(control<QListView>(w, "AMList")->model()->rowCount(), int(m_raw.size()));
            QCOMPARE(selectedRawLine(w), 1);
            break;
        case Path::AddScheme: QCOMPARE(control<QListWidget>(w, "SList")->count(), int(m_schemes.size())); break;
        case Path::RemoveScheme: {
            // The list shows every scheme still, the one to remove selected.
            QStringList names;
            for (int i = 0; i < control<QListWidget>(w, "SList")->count(); ++i)
                names << control<QListWidget>(w, "SList")->item(i)->text();
            QStringList expected;
            for (const QString &line : m_schemes)
                expected << schemeName(line);
            QCOMPARE(names, expected);
            QCOMPARE(control<QListWidget>(w, "SList")->selectedItems().size(), 1);
            QCOMPARE(control<QListWidget>(w, "SList")->row(control<QListWidget>(w, "SList")->selectedItems().first()),
                     1);
            break;
        }
        case Path::Quit:
        case Path::Close:
            QCOMPARE(fx.processEnds(), 0);
            QVERIFY(w.isVisible());
            QVERIFY(control<QCheckBox>(w, "Clock")->isChecked());
            QCOMPARE(control<QPlainTextEdit>(w, "Jot")->toPlainText().count(Jotted), 1);
            break;
        }
    }

    // After the same act() with the fault gone: saved exactly once.
    void checkSucceeded()
    {
        QVERIFY2(fx.prompter.errors().isEmpty(), qPrintable(fx.prompter.errors().join(QLatin1Char('\n'))));
        QByteArrayList lines = m_messages;
        switch (m_path) {
        case Path::AddMessage:
            lines << TypedRecord;
            QCOMPARE(fx.file(MessFileName), lines.join());
            checkClosed(fx);
            break;
        case Path::ChangeMessage:
            lines[1] = TypedRecord;
            QCOMPARE(fx.file(MessFileName), lines.join());
            checkClosed(fx);
            break;
        case Path::RemoveMessage:
            lines.removeAt(1);
            QCOMPARE(fx.file(MessFileName), lines.join());
            break;
        case Path::AddScheme: {
            const QByteArray now = fx.file(SchFileName);
            const QByteArray old = m_files.value(SchFileName);
            QVERIFY(now.startsWith(old));
            const QByteArray added = now.mid(old.size());
            QVERIFY2(added.startsWith(SchemeName.toLatin1() + char(FieldSepByte)), added.constData());
            QCOMPARE(added.count("\r\n"), 1);
            QVERIFY(added.endsWith("\r\n"));
            break;
        }
        case Path::RemoveScheme: {
            QByteArrayList schemes = m_files.value(SchFileName).split('\n');
            schemes.removeLast(); // after the last line end
            schemes.removeAt(1);
            QCOMPARE(fx.file(SchFileName), schemes.join('\n') + '\n');
            QCOMPARE(control<QListWidget>(mf(), "SList")->count(), int(m_schemes.size()) - 1);
            QVERIFY(control<QListWidget>(mf(), "SList")->selectedItems().isEmpty());
            break;
        }
        case Path::Quit:
        case Path::Close: {
            // Escape ends the process at once; a close lets the event loop end.
            QCOMPARE(fx.processEnds(), m_path == Path::Quit ? 1 : 0);
            QVERIFY(mf().isHidden());
            QCOMPARE(fx.file(MessFileName), m_files.value(MessFileName));
            const QByteArray prefs = fx.file(PrefFileName);
            QVERIFY2(prefs.startsWith("Clock\r\nJotter\r\n"), prefs.constData());
            QCOMPARE(prefs.count("RunTimes\r\n6\r\n"), 1);
            QCOMPARE(prefs.count("RunTimes"), 1);
            QCOMPARE(fx.file(JotFileName).count(Jotted.toLatin1()), 1);
            QVERIFY(fx.file(JotFileName).startsWith(m_files.value(JotFileName)));
            QCOMPARE(fx.file(SchFileName), m_files.value(SchFileName));
            break;
        }
        }
    }

    // A new start on the same folder shows what was saved, once.
    void checkReadBack()
    {
        fx.prompter.clear();
        MainWindow &w = fx.start();
        QVERIFY2(fx.prompter.errors().isEmpty(), qPrintable(fx.prompter.errors().join(QLatin1Char('\n'))));
        const QString record = QString::fromLatin1(TypedRecord.chopped(2)).replace(QChar(char16_t(FieldSepByte)), QChar(FieldSep));
        const QStringList raw = fx.session().messages().lines().toStringList();
        switch (m_path) {
        case Path::AddMessage:
        case Path::ChangeMessage:
            QCOMPARE(raw.count(record), 1);
            QCOMPARE(fx.session().messages().count(), int(m_messages.size()) + (m_path == Path::AddMessage ? 1 : 0));
            QCOMPARE(control<QListView>(w, "AMList")->model()->rowCount(), fx.session().messages().count());
            QVERIFY(listed(w).filter(Typed).size() == 1);
            break;
        case Path::RemoveMessage:
            QCOMPARE(fx.session().messages().count(), int(m_messages.size()) - 1);
            QVERIFY(!raw.contains(m_raw.at(1)));
            QCOMPARE(control<QListView>(w, "AMList")->model()->rowCount(), fx.session().messages().count());
            break;
        case Path::AddScheme: {
            QCOMPARE(fx.session().schemes().count(), int(m_schemes.size()) + 1);
            QCOMPARE(control<QListWidget>(w, "SList")->item(control<QListWidget>(w, "SList")->count() - 1)->text(),
                     SchemeName);
            QCOMPARE(control<QListWidget>(w, "SList")->findItems(SchemeName, Qt::MatchExactly).size(), 1);
            break;
        }
        case Path::RemoveScheme: {
            QStringList schemes = m_schemes;
            schemes.removeAt(1);
            QCOMPARE(fx.session().schemes().lines(), schemes);
            QCOMPARE(fx.session().schemes().count(), int(schemes.size()));
            QCOMPARE(control<QListWidget>(w, "SList")->findItems(schemeName(m_schemes.at(1)), Qt::MatchExactly).size(),
                     0);
            break;
        }
        case Path::Quit:
        case Path::Close:
            QVERIFY(control<QCheckBox>(w, "Clock")->isChecked());
            QCOMPARE(control<QPlainTextEdit>(w, "Jot")->toPlainText().count(Jotted), 1);
            QCOMPARE(control<QLabel>(w, "RunDisp")->text(), QStringLiteral("You have loaded Quillday 7 times."));
            QCOMPARE(fx.session().messages().count(), int(m_messages.size()));
            QCOMPARE(fx.session().schemes().lines(), m_schemes);
            break;
        }
    }

private:
    Path m_path;
    QString m_target;
    QByteArrayList m_messages;
    QMap<QString, QByteArray> m_files;
    QStringList m_raw;
    QStringList m_schemes;
};

} // namespace qd::faults

Q_DECLARE_METATYPE(qd::faults::Path)
