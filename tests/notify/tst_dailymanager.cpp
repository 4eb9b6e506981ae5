// SPDX-License-Identifier: GPL-3.0-or-later
// The daily reminder with a real systemd user manager (tests/support/
// UserManager.h): "--daily HH:MM" enables and starts the timer, a new time
// reaches the running timer, the service runs the program at a path that
// needs quoting with --notify, "status" says the manager's next run, and
// "off" stops and removes everything. Skipped where no user manager can be
// started.
#include "DailyReminder.h"
#include "DailyUnits.h"
#include "DataFiles.h"
#include "TestMain.h"
#include "UserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qd;
using namespace qd::notify;
using namespace qd::testing;

namespace {

const QString Timer = QStringLiteral("org.quillday.Quillday-daily.timer");
const QString Service = QStringLiteral("org.quillday.Quillday-daily.service");

} // namespace

class TestDailyManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void onStartsTheTimer();
    void aNewTimeReachesTheRunningTimer();
    void theServiceRunsTheProgram();
    void offStopsAndRemoves();
    void usersOwnTimerKept();

private:
    CommandOutput daily(const QString &word) { return runDailyCommand({word}, m_program, QDateTime::currentDateTime()); }
    QString timerPath() const { return m_manager->unitFolder() + u'/' + Timer; }
    // A time of day far from now, so that the timer does not fire during the test.
    static QString farFromNow(int hours = 12)
    {
        return QDateTime::currentDateTime().addSecs(hours * 3600).time().toString(QStringLiteral("HH:mm"));
    }

    std::unique_ptr<UserManager> m_manager;
    QTemporaryDir m_tmp;
    QString m_program;
    QString m_ran; // what the program was started with
};

void TestDailyManager::initTestCase()
{
    m_manager = std::make_unique<UserManager>();
    if (!m_manager->isRunning())
        QD_CANNOT_RUN(m_manager->failure());
    // systemctl, as the commands run it, reaches this manager.
    QProcessEnvironment env;
    m_manager->addTo(env);
    for (const QString &key : env.keys())
        qputenv(qPrintable(key), QFile::encodeName(env.value(key)));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    // The program, where its path needs quoting; it notes how it was started.
    const QString folder = m_tmp.filePath(QStringLiteral("Quill day 100% $HOME"));
    QVERIFY(QDir().mkpath(folder));
    m_program = folder + QStringLiteral("/quillday");
    m_ran = m_tmp.filePath(QStringLiteral("ran.txt"));
    writeFile(m_program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(m_ran) + ".new' && mv '"
                             + QFile::encodeName(m_ran) + ".new' '" + QFile::encodeName(m_ran) + "'\n");
    QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestDailyManager::cleanupTestCase()
{
    m_manager.reset();
}

void TestDailyManager::cleanup()
{
    daily(QStringLiteral("off"));
    QFile::remove(timerPath());
    QFile::remove(m_ran);
    m_manager->systemctl({"daemon-reload"});
}

void TestDailyManager::onStartsTheTimer()
{
    const QString at = farFromNow();
    const CommandOutput on = daily(at);
    QCOMPARE(on.err, QString());
    QCOMPARE(on.out, QStringLiteral("The daily reminder is on: each day at %1.\n").arg(at));
    QCOMPARE(on.code, 0);
    QCOMPARE(m_manager->systemctl({"is-enabled", Timer}), QStringLiteral("enabled"));
    QCOMPARE(m_manager->systemctl({"is-active", Timer}), QStringLiteral("active"));
    const QString next = m_manager->systemctl({"show", "--property=NextElapseUSecRealtime", "--value", Timer});
    QVERIFY2(next.contains(at + QStringLiteral(":00")), qPrintable(next));

    const CommandOutput status = daily(QStringLiteral("status"));
    QCOMPARE(status.err, QString());
    QCOMPARE(status.out, QStringLiteral("The daily reminder is on: each day at %1.\nNext: %2\n").arg(at, next));
    QCOMPARE(status.code, 0);
}

void TestDailyManager::aNewTimeReachesTheRunningTimer()
{
    QCOMPARE(daily(farFromNow(12)).code, 0);
    const QString later = farFromNow(13);
    QCOMPARE(daily(later).code, 0);
    const QString next = m_manager->systemctl({"show", "--property=NextElapseUSecRealtime", "--value", Timer});
    QVERIFY2(next.contains(later + QStringLiteral(":00")), qPrintable(next));
    QVERIFY(daily(QStringLiteral("status")).out.endsWith(QStringLiteral("Next: %1\n").arg(next)));
}

void TestDailyManager::theServiceRunsTheProgram()
{
    QCOMPARE(daily(farFromNow()).code, 0);
    // What the timer starts at its time.
    m_manager->systemctl({"start", Service});
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(m_ran); }),
             qPrintable(m_manager->systemctl({"status", "--no-pager", Service})));
    QCOMPARE(readFile(m_ran), QByteArray("--notify\n"));
    const QString exec = m_manager->systemctl({"show", "--property=ExecStart", "--value", Service});
    QVERIFY2(exec.contains(QStringLiteral("path=%1 ;").arg(m_program)), qPrintable(exec));
}

void TestDailyManager::offStopsAndRemoves()
{
    QCOMPARE(daily(farFromNow()).code, 0);
    const CommandOutput off = daily(QStringLiteral("off"));
    QCOMPARE(off.err, QString());
    QCOMPARE(off.out, QStringLiteral("The daily reminder is off.\n"));
    QCOMPARE(off.code, 0);
    QCOMPARE(m_manager->systemctl({"is-active", Timer}), QStringLiteral("inactive"));
    QVERIFY(!QFileInfo::exists(timerPath()));
    QVERIFY(!QFileInfo::exists(m_manager->unitFolder() + u'/' + Service));
    QVERIFY(!QFileInfo(m_manager->unitFolder() + QStringLiteral("/timers.target.wants/") + Timer).isSymLink());
    QCOMPARE(daily(QStringLiteral("status")).out, QStringLiteral("The daily reminder is off.\n"));
}

void TestDailyManager::usersOwnTimerKept()
{
    QVERIFY(QDir().mkpath(m_manager->unitFolder()));
    const QByteArray own = "[Timer]\nOnCalendar=weekly\n\n[Install]\nWantedBy=timers.target\n";
    writeFile(timerPath(), own);
    QCOMPARE(daily(farFromNow()).code, 1);
    QCOMPARE(daily(QStringLiteral("off")).code, 1);
    QCOMPARE(readFile(timerPath()), own);
    QCOMPARE(m_manager->systemctl({"is-enabled", Timer}), QStringLiteral("disabled"));
}

QD_TEST_MAIN(QCoreApplication, TestDailyManager)
#include "tst_dailymanager.moc"
