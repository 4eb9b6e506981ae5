// SPDX-License-Identifier: GPL-3.0-or-later
// A whole calendar refresh of the main window (re-read, re-evaluate, refresh
// the message list and the day's texts) on the offscreen platform.
#include "AppFixture.h"
#include "Constants.h"
#include "MessageGen.h"
#include "MessageListModel.h"

#include <QListView>
#include <QTabWidget>
#include <QtTest>

using namespace qd;

class BenchCalChange : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private slots:
    void calChange_data();
    void calChange();
    void calendarMove_data();
    void calendarMove();

private:
    MainWindow &startWith(AppFixture &app, int records, int withExtras = 0);
    const QDate m_date{2026, 5, 14};
};

MainWindow &BenchCalChange::startWith(AppFixture &app, int records, int withExtras)
{
    const auto files = qdbench::generateMessages(records, m_date, false, 20260514, withExtras);
    app.putFile(MessFileName, files.quillday);
    app.clock.set(QDateTime(m_date, QTime(9, 0)));
    MainWindow &mf = app.start();
    if (!app.prompter.errors().isEmpty())
        qFatal("start-up reported: %s (date form %s)", qPrintable(app.prompter.errors().join(u'|')),
               qPrintable(app.session().forms().shortDateFormat()));
    if (app.session().messages().count() != records || app.session().day().due() != files.dueOnDate)
        qFatal("the generated file did not load whole");
    return mf;
}

void BenchCalChange::calChange_data()
{
    QTest::addColumn<int>("records");
    for (int n : {1000, 10000, 65535})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

// CalChange itself, as start-up and the list commands call it.
void BenchCalChange::calChange()
{
    QFETCH(int, records);
    AppFixture app;
    MainWindow &mf = startWith(app, records);
    QBENCHMARK { app.session().setDate(app.session().date()); }
    QCOMPARE(app.session().messages().count(), records);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), records);
    QVERIFY(app.prompter.errors().isEmpty());
}

void BenchCalChange::calendarMove_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("withExtras"); // in a hundred records, the richer rules' fields
    for (int n : {1000, 10000, 65535}) {
        QTest::addRow("%d today page", n) << n << 0 << 0;
        QTest::addRow("%d add/remove page", n) << n << 1 << 0;
    }
    QTest::addRow("65535 today page, a quarter with extras") << 65535 << 0 << 25;
    QTest::addRow("65535 add/remove page, a quarter with extras") << 65535 << 1 << 25;
}

// A move of the calendar on the shown window: the change notice, CalChange,
// and the events that follow it (list layout, painting) until the queue is
// empty.
void BenchCalChange::calendarMove()
{
    QFETCH(int, records);
    QFETCH(int, page);
    QFETCH(int, withExtras);
    AppFixture app;
    MainWindow &mf = startWith(app, records, withExtras);
    control<QTabWidget>(mf, "Page")->setCurrentIndex(page);
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    QCoreApplication::processEvents();
    bool next = true;
    QBENCHMARK {
        control<MonthCal>(mf, "Cal")->setDate(next ? m_date.addDays(1) : m_date);
        next = !next;
        QCoreApplication::processEvents();
    }
    QCOMPARE(app.session().messages().count(), records);
    QVERIFY(app.prompter.errors().isEmpty());
}

QTEST_MAIN(BenchCalChange)
#include "bench_calchange.moc"
