// SPDX-License-Identifier: GPL-3.0-or-later
// Each of the four files as this run keeps it knows what it last read or
// wrote of the file: after the read and after every save, its stamp is the
// file's, and a change from outside shows against it.
#include "DataFiles.h"
#include "JotterStore.h"
#include "MessageList.h"
#include "Preferences.h"
#include "SchemeList.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

class TestStoreStamps : public QObject {
    Q_OBJECT
private slots:
    void stampFollowsEveryReadAndSave();
};

void TestStoreStamps::stampFollowsEveryReadAndSave()
{
    QTemporaryDir dir;
    auto path = [&](const char *name) { return QDir(dir.path()).filePath(name); };
    auto changeElsewhere = [](const QString &file) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("added elsewhere\r\n");
    };

    MessageList messages(path("QDMFile.Txt"));
    messages.read(); // made with its default line, then read
    QVERIFY(stillAsStamped(messages.path(), messages.stamp()));
    messages.add(QString("D") + QChar(0x2021) + "added");
    QVERIFY(stillAsStamped(messages.path(), messages.stamp()));
    messages.removeAt(0);
    QVERIFY(stillAsStamped(messages.path(), messages.stamp()));
    changeElsewhere(messages.path());
    QVERIFY(!stillAsStamped(messages.path(), messages.stamp()));

    SchemeList schemes(path("QDSFile.Txt"));
    schemes.read();
    QVERIFY(stillAsStamped(schemes.path(), schemes.stamp()));
    schemes.add("Mine", Appearance{"Arial", 9, 1, 2, 3, 4});
    QVERIFY(stillAsStamped(schemes.path(), schemes.stamp()));
    changeElsewhere(schemes.path());
    QVERIFY(!stillAsStamped(schemes.path(), schemes.stamp()));

    Preferences prefs(path("QDPFile.Txt"));
    PrefsState state;
    prefs.read(state);
    QVERIFY(stillAsStamped(prefs.path(), prefs.stamp()));
    prefs.write(state, QDateTime(QDate(2026, 12, 21), QTime(14, 5)), DateForms());
    QVERIFY(stillAsStamped(prefs.path(), prefs.stamp()));

    JotterStore jotter(path("QDJFile.Txt"));
    jotter.read();
    QVERIFY(stillAsStamped(jotter.path(), jotter.stamp()));
    jotter.write("a note", QDateTime(QDate(2026, 12, 21), QTime(14, 5)));
    QVERIFY(stillAsStamped(jotter.path(), jotter.stamp()));
    changeElsewhere(jotter.path());
    QVERIFY(!stillAsStamped(jotter.path(), jotter.stamp()));
}

QD_TEST_MAIN(QCoreApplication, TestStoreStamps)
#include "tst_storestamps.moc"
