// SPDX-License-Identifier: GPL-3.0-or-later
// "Start at login" in the page control's popup menu, used as a user does:
// the right mouse button on the tabs, a click on the item. The entry it
// writes and removes, the tick that follows the entry on disk, and a
// failure that leaves both as they were.
#include "AppFixture.h"
#include "AppId.h"
#include "DataFiles.h"
#include "PageMenu.h"
#include "Isolation.h"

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

QString entryOf(const AppFixture &fx)
{
    return QDir(fx.dir.path()).filePath(QStringLiteral("config/autostart/") + AppId + QStringLiteral(".desktop"));
}

void clickItem(QMenu *menu, QAction *item)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

} // namespace

class TestLoginMenu : public QObject {
    Q_OBJECT
private slots:
    void itemStandsAboveQuit();
    void tickWritesAndClearRemovesTheEntry();
    void tickFollowsTheEntryOnDisk_data();
    void tickFollowsTheEntryOnDisk();
    void failureLeavesTickAndEntry();
    void tickKeepsTheUsersEntry();
};

void TestLoginMenu::itemStandsAboveQuit()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QStringList items;
    for (QAction *a : control<QMenu>(mf, "QPrefsMen")->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Jotter", "Clock", "Start at login", "Data folder…", "At login show",
                                 "Remind me each day at\u2026", "-", "Quit"}));
    QVERIFY(control<QAction>(mf, "StartAtLogin")->isCheckable());
}

void TestLoginMenu::tickWritesAndClearRemovesTheEntry()
{
    AppFixture fx;
    fx.programPath = QStringLiteral("/opt/quill day/bin/quillday");
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    const FolderSnapshot data = FolderSnapshot::take(fx.folder());

    QMenu *menu = openPageMenu(mf);
    QVERIFY(!control<QAction>(mf, "StartAtLogin")->isChecked());
    clickItem(menu, control<QAction>(mf, "StartAtLogin"));
    const QByteArray entry = readFile(entryOf(fx));
    QVERIFY2(entry.contains("\nExec=\"/opt/quill day/bin/quillday\" /P /QNM\n"), entry.constData());
    QVERIFY(fx.prompter.shown.empty());

    openPageMenu(mf);
    QVERIFY(control<QAction>(mf, "StartAtLogin")->isChecked());
    clickItem(menu, control<QAction>(mf, "StartAtLogin"));
    QVERIFY(!QFile::exists(entryOf(fx)));
    QVERIFY(!control<QAction>(mf, "StartAtLogin")->isChecked());
    // The data files are not touched by any of it.
    QCOMPARE(FolderSnapshot::take(fx.folder()), data);
}

void TestLoginMenu::tickFollowsTheEntryOnDisk_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("written by the shell command")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Quillday\nExec=quillday /P /QNM\n") << true;
    QTest::newRow("turned off by the desktop (Hidden)")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Quillday\nExec=quillday /P /QNM\nHidden=true\n") << false;
}

void TestLoginMenu::tickFollowsTheEntryOnDisk()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, ticked);
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    // Changed on disk while the program runs: the menu shows it when opened.
    if (!entry.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(entryOf(fx)).path()));
        writeFile(entryOf(fx), entry);
    }
    QMenu *menu = openPageMenu(mf);
    QCOMPARE(control<QAction>(mf, "StartAtLogin")->isChecked(), ticked);
    menu->close();
}

void TestLoginMenu::failureLeavesTickAndEntry()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    // A file where the autostart folder should be: no entry can be written
    // there, whoever the user is.
    QVERIFY(QDir().mkpath(QDir(fx.dir.path()).filePath("config")));
    writeFile(QDir(fx.dir.path()).filePath("config/autostart"), "not a folder");

    QMenu *menu = openPageMenu(mf);
    clickItem(menu, control<QAction>(mf, "StartAtLogin"));
    const QStringList errors = fx.prompter.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("autostart") && errors[0].contains("Not a directory"), qPrintable(errors[0]));
    QVERIFY(!control<QAction>(mf, "StartAtLogin")->isChecked());
    QCOMPARE(readFile(QDir(fx.dir.path()).filePath("config/autostart")), QByteArray("not a folder"));
}

// An entry the user made their own, switched off by the desktop: the tick
// turns it on and off again, and the user's lines stay.
void TestLoginMenu::tickKeepsTheUsersEntry()
{
    AppFixture fx;
    fx.programPath = QStringLiteral("/usr/bin/quillday");
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    const QByteArray head = "# mine\n[Desktop Entry]\nType=Application\nName=Quillday\nName[de]=Quillday-Erinnerung\n"
                            "Exec=/usr/bin/quillday /P /QNM -reverse\nX-GNOME-Autostart-Delay=20\n";
    QVERIFY(QDir().mkpath(QFileInfo(entryOf(fx)).path()));
    writeFile(entryOf(fx), head + "Hidden=true\n");

    QMenu *menu = openPageMenu(mf);
    QVERIFY(!control<QAction>(mf, "StartAtLogin")->isChecked());
    clickItem(menu, control<QAction>(mf, "StartAtLogin"));
    QVERIFY(fx.prompter.shown.empty());
    QCOMPARE(readFile(entryOf(fx)), head + "Hidden=false\n");

    openPageMenu(mf);
    QVERIFY(control<QAction>(mf, "StartAtLogin")->isChecked());
    clickItem(menu, control<QAction>(mf, "StartAtLogin"));
    QVERIFY(fx.prompter.shown.empty());
    QCOMPARE(readFile(entryOf(fx)), head + "Hidden=true\n");
    openPageMenu(mf);
    QVERIFY(!control<QAction>(mf, "StartAtLogin")->isChecked());
    menu->close();
}

QD_TEST_MAIN(QApplication, TestLoginMenu)
#include "tst_loginmenu.moc"
