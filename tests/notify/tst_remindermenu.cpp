// SPDX-License-Identifier: GPL-3.0-or-later
// "At login show" and "Remind me each day at…" in the page control's popup
// menu, used by keys as a user does (offscreen, the chooser scripted): the
// login choice ticked, stored at the quit after every other key and shown
// again from the file; the daily reminder's timer written, turned off and
// refused beside a unit of the user's own, as `quillday --daily` does.
#include "AppFixture.h"
#include "AppId.h"
#include "DataFiles.h"
#include "PageMenu.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

const QString TimerName = AppId + QStringLiteral("-daily.timer");

// Keys to the menu that is open now (the submenu once it opened).
void press(Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QTest::keyClick(menu, key);
    }
}

QStringList itemsOf(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
    return items;
}

// A preferences file of an earlier run, with the login choice at its end.
QByteArray prefsWith(const QByteArray &choice)
{
    QByteArrayList lines{"Jotter", "RunTimes", "3"};
    if (!choice.isEmpty())
        lines << "AtLogin" << choice;
    return linesOf(lines);
}

} // namespace

class TestReminderMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void itemsBesideStartAtLogin_data();
    void itemsBesideStartAtLogin();
    void loginChoiceByKeys_data();
    void loginChoiceByKeys();
    void dailyReminderOnAndOff();
    void dailyReminderCancelled();
    void dailyReminderBesideTheUsersOwnUnit();

private:
    QString unitFolder(const AppFixture &fx) const { return QDir(fx.dir.path()).filePath(QStringLiteral("config/systemd/user")); }
    // The daily reminder's item, reached by keys: Down to it, Enter.
    void chooseDailyReminder(MainWindow &mf)
    {
        openPageMenu(mf);
        press(Qt::Key_Down, 6);
        QCOMPARE(control<QMenu>(mf, "QPrefsMen")->activeAction(), control<QAction>(mf, "DailyReminder"));
        press(Qt::Key_Return);
        QTRY_VERIFY(!control<QMenu>(mf, "QPrefsMen")->isVisible());
    }

    QTemporaryDir m_runtime;
};

void TestReminderMenu::init()
{
    // No systemd user manager to reach: the answers are the same on every machine.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestReminderMenu::itemsBesideStartAtLogin_data()
{
    QTest::addColumn<QByteArray>("choice");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("no choice yet") << QByteArray() << QStringList{"Window [x]", "Notification", "Window and notification"};
    QTest::newRow("the notification") << QByteArray("Notification")
                                      << QStringList{"Window", "Notification [x]", "Window and notification"};
    QTest::newRow("both") << QByteArray("both") << QStringList{"Window", "Notification", "Window and notification [x]"};
}

void TestReminderMenu::itemsBesideStartAtLogin()
{
    QFETCH(QByteArray, choice);
    QFETCH(QStringList, ticked);
    AppFixture fx;
    fx.putFile("QDPFile.Txt", prefsWith(choice));
    MainWindow &mf = fx.start();
    QCOMPARE(itemsOf(control<QMenu>(mf, "QPrefsMen")),
             (QStringList{"Jotter", "Clock", "Start at login", "Data folder…", "At login show",
                          "Remind me each day at\u2026", "-", "Quit"}));
    QCOMPARE(itemsOf(control<QMenu>(mf, "LoginShowsMen")), ticked);
}

void TestReminderMenu::loginChoiceByKeys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("downs"); // from the first item of "At login show"
    QTest::addColumn<QByteArray>("after"); // what the quit writes after the other keys
    QTest::newRow("notification") << QByteArray() << 1 << linesOf({"AtLogin", "Notification"});
    QTest::newRow("both") << QByteArray() << 2 << linesOf({"AtLogin", "Both"});
    QTest::newRow("back to the window: the file as before") << QByteArray("Notification") << 0 << QByteArray();
}

void TestReminderMenu::loginChoiceByKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(int, downs);
    QFETCH(QByteArray, after);
    AppFixture fx;
    fx.putFile("QDPFile.Txt", prefsWith(before));
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    openPageMenu(mf);
    press(Qt::Key_Down, 5);
    QCOMPARE(control<QMenu>(mf, "QPrefsMen")->activeAction(), control<QMenu>(mf, "LoginShowsMen")->menuAction());
    press(Qt::Key_Right);
    QTRY_VERIFY(control<QMenu>(mf, "LoginShowsMen")->isVisible());
    press(Qt::Key_Down, downs);
    press(Qt::Key_Return);
    QTRY_VERIFY(!control<QMenu>(mf, "QPrefsMen")->isVisible());
    QVERIFY(fx.prompter.shown.empty());
    // A setting as the others: nothing is written until the quit.
    QCOMPARE(fx.file("QDPFile.Txt"), prefsWith(before));

    quitByMenu(mf);
    QCOMPARE(fx.processEnds(), 1);
    const QByteArray written = fx.file("QDPFile.Txt");
    const QByteArray others = "PassiveDate\r\n" + QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                      .toString(fx.clock.now().date(), QStringLiteral("dd/MM/yyyy"))
                                                      .toLatin1()
        + "\r\n";
    QVERIFY2(written.endsWith(others + after), written.constData());
    QVERIFY(written.startsWith("Jotter\r\nFont\r\n"));
}

void TestReminderMenu::dailyReminderOnAndOff()
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        QSKIP("no systemctl (scripts/setup.sh installs the systemd package)");
    AppFixture fx;
    fx.programPath = QStringLiteral("/usr/bin/quillday");
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    const QString timer = unitFolder(fx) + u'/' + TimerName;

    fx.prompter.answerDailyTime(DailyTimeChoice{false, QTime(8, 30)});
    chooseDailyReminder(mf);
    QCOMPARE(fx.prompter.lastDailyTimeCurrent, QTime()); // none set yet
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.notices().size(), 1);
    const QString told = fx.prompter.notices().at(0);
    QVERIFY2(told.startsWith("The daily reminder is on: each day at 08:30.\nNo systemd user manager runs now (")
                 && told.endsWith("): the reminder starts with it, at your next login."),
             qPrintable(told));
    QVERIFY2(readFile(timer).contains("\nOnCalendar=*-*-* 08:30:00\n"), readFile(timer).constData());

    // The chooser opens at the time set; Turn off removes the units.
    fx.prompter.clear();
    fx.prompter.answerDailyTime(DailyTimeChoice{true, QTime()});
    chooseDailyReminder(mf);
    QCOMPARE(fx.prompter.lastDailyTimeCurrent, QTime(8, 30));
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.notices(), QStringList{"The daily reminder is off."});
    QVERIFY(!QFileInfo::exists(timer));
    QCOMPARE(fx.prompter.unscripted, 0);
}

void TestReminderMenu::dailyReminderCancelled()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    fx.prompter.answerDailyTime(std::nullopt);
    chooseDailyReminder(mf);
    QCOMPARE(fx.prompter.shown.size(), size_t(1)); // the chooser alone
    QVERIFY(!QFileInfo::exists(unitFolder(fx)));
}

void TestReminderMenu::dailyReminderBesideTheUsersOwnUnit()
{
    AppFixture fx;
    QVERIFY(QDir().mkpath(unitFolder(fx)));
    const QString timer = unitFolder(fx) + u'/' + TimerName;
    const QByteArray own = "[Timer]\nOnCalendar=*-*-* 06:00:00\n";
    writeFile(timer, own);
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    fx.prompter.answerDailyTime(DailyTimeChoice{false, QTime(8, 30)});
    chooseDailyReminder(mf);
    // Not the program's own: the chooser opens at no time, and the unit stays.
    QCOMPARE(fx.prompter.lastDailyTimeCurrent, QTime());
    const QStringList errors = fx.prompter.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).startsWith("Left " + timer + " as it is: it is not a unit Quillday wrote (")
                 && errors.at(0).endsWith(".\nRemove or rename it to set the daily reminder"),
             qPrintable(errors.at(0)));
    QCOMPARE(fx.prompter.notices(), QStringList());
    QCOMPARE(readFile(timer), own);
}

QD_TEST_MAIN(QApplication, TestReminderMenu)
#include "tst_remindermenu.moc"
