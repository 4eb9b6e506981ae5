// SPDX-License-Identifier: GPL-3.0-or-later
// Printing end to end: the Print button of the real window sends its pages
// through the real printer seam to a private CUPS scheduler that this test
// starts for itself, and the PDF that reaches the queue is read back with
// pdftotext and pdftoppm. Queues that refuse the job, are stopped, or whose
// device fails are made with the scheduler's own tools. The machine's own
// scheduler and printers are never touched. Without CUPS or poppler-utils
// the program ends with 77 (skipped).
#include "DataFiles.h"
#include "AppFixture.h"
#include "Constants.h"
#include "Isolation.h"
#include "PrivateCups.h"
#include "QtPrintSeam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cups/cups.h>

using namespace qd;
using namespace qd::testing;
using qd::testing::rec;
using namespace std::chrono_literals;

namespace {

const QString Queue = PrivateCups::Queue;

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT
public:
    explicit TestCupsPrint(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void printButtonPrintsThePage();
    void pageWorksAt300UnitsPerInch();
    void pageIsTheQueuesPaper();
    void longListGoesOnFurtherPages_data();
    void longListGoesOnFurtherPages();
    void refusedOrFailedJob_data();
    void refusedOrFailedJob();
    void jobNotPrintedInTimeAllowed_data();
    void jobNotPrintedInTimeAllowed();
    void queueChangedWhileFollowed_data();
    void queueChangedWhileFollowed();
    void quitWhileTheJobWaits();
    void noPrinterToPrintOn_data();
    void noPrinterToPrintOn();
    void longMessageWrapsOnThePage();

private:
    QString path(const QString &name) const { return m_cups.path(name); }
    QStringList jobFiles() const { return m_cups.jobFiles(); }
    QString waitForNewJob(const QStringList &before) { return m_cups.waitForNewJob(before); }
    QString unfinishedJobs() { return m_cups.unfinishedJobs(); }
    ToolRun lpadmin(const QStringList &args) { return m_cups.admin(QStringLiteral("lpadmin"), args); }
    // Does what is asked once the job has reached the queue, while the
    // window follows it.
    void onceQueued(QTimer &poll, const std::function<void()> &action);
    // Prints the messages with the window's Print button and reads back the
    // document that reached the queue.
    void printFromWindow(const QByteArray &messages, QString *document, PdfText *text);

    QString m_root;
    PrivateCups m_cups{m_root};
};

void TestCupsPrint::initTestCase()
{
    bool cannotRun = false;
    const QString why = m_cups.start(&cannotRun);
    if (cannotRun)
        QD_CANNOT_RUN(why.toLocal8Bit());
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), Queue);
}

void TestCupsPrint::cleanupTestCase() { m_cups.stop(); }

// Every case starts with the same default queue: raw, enabled, accepting,
// printing to /dev/null, with no job left from the case before.
void TestCupsPrint::init()
{
    QString why;
    QVERIFY2(m_cups.freshQueue(&why), qPrintable(why));
}

void TestCupsPrint::printButtonPrintsThePage()
{
    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    fx.putFile(MessFileName, rec("D", "Call the bank") + rec("N21/12/2026", "not today") +
                                 rec("WSun", "Water the plants") + rec("D", "Pay 50% & tip"));
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    const QStringList before = jobFiles();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.unscripted, 0);

    const QString document = waitForNewJob(before);
    QVERIFY2(!document.isEmpty(), "no finished job reached the private spool");
    QFile pdf(document);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    const PdfText text = readPdf(m_cups.pdftotext(), document);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages.size(), 1);
    QStringList lines;
    for (const PdfLine &l : text.lines)
        lines << l.text;
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("Quillday v3.20"),
                        QStringLiteral("Your messages for today (20/12/2026) are as follows:"),
                        QStringLiteral("1) [ ] Call the bank"),
                        QStringLiteral("2) [ ] Water the plants"),
                        QStringLiteral("3) [ ] Pay 50% & tip"),
                        QStringLiteral("A total of 3 message(s)"),
                    }));

    // Where the lines stand on paper, in points: the layout's 300-dpi units
    // are 0.24 point each, whatever the printer's own resolution.
    const PdfLine &heading = text.lines[0], &your = text.lines[1], &row1 = text.lines[2], &row2 = text.lines[3],
               &row3 = text.lines[4], &total = text.lines[5];
    auto near = [](double got, double want) { return qAbs(got - want) < 0.6; };
    QVERIFY2(near(row2.yMin - row1.yMin, 21.6) && near(row3.yMin - row2.yMin, 21.6),
             qPrintable(QStringLiteral("rows at %1, %2, %3 pt").arg(row1.yMin).arg(row2.yMin).arg(row3.yMin)));
    QVERIFY2(near(row1.yMin - your.yMin, 31.2), qPrintable(QString::number(row1.yMin - your.yMin)));
    QVERIFY2(near(total.yMin - row3.yMin, 43.2), qPrintable(QString::number(total.yMin - row3.yMin)));
    QVERIFY2(near(row1.xMin - your.xMin, 24.0), qPrintable(QString::number(row1.xMin - your.xMin)));
    QVERIFY2(near(heading.xMin, your.xMin) && heading.yMin < your.yMin, qPrintable(QString::number(heading.xMin)));

    // The job carries no title of the program's: the scheduler's own name
    // for an untitled job.
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    QCOMPARE(count, 1);
    const QString title = QString::fromUtf8(jobs[0].title);
    cupsFreeJobs(count, jobs);
    QCOMPARE(title, QStringLiteral("Untitled"));
}

// The seam itself: the painter's device is a 300-dpi page as large as the
// printable area.
void TestCupsPrint::pageWorksAt300UnitsPerInch()
{
    QtPrintSeam printer;
    int dpiX = 0, dpiY = 0, width = 0, height = 0;
    const QStringList before = jobFiles();
    printer.print([&](QPainter &p, const PrintSeam::NewPage &) {
        dpiX = p.device()->logicalDpiX();
        dpiY = p.device()->logicalDpiY();
        width = p.device()->width();
        height = p.device()->height();
        p.drawText(QPointF(150, 100), QStringLiteral("x"));
    });
    QCOMPARE(dpiX, 300);
    QCOMPARE(dpiY, 300);
    // A4 or Letter, less the margins: between 7 and 8.5 inches wide, 9 and
    // 11.7 inches high.
    QVERIFY2(width > 2100 && width <= 2550, qPrintable(QString::number(width)));
    QVERIFY2(height > 2700 && height <= 3510, qPrintable(QString::number(height)));
    QVERIFY(!waitForNewJob(before).isEmpty());
}

// A queue whose driver names its paper: the pages are that paper, and the
// origin is the corner of the area the printer can print on.
void TestCupsPrint::pageIsTheQueuesPaper()
{
    if (!m_cups.letterQueue())
        QD_CANNOT_RUN("no driver for a Letter queue (package cups-filters)");
    QtPrintSeam printer;
    int width = 0, height = 0;
    const QStringList before = jobFiles();
    printer.print([&](QPainter &p, const PrintSeam::NewPage &newPage) {
        width = p.device()->width();
        height = p.device()->height();
        p.drawText(QPointF(0, p.fontMetrics().ascent()), QStringLiteral("corner"));
        newPage();
        p.drawText(QPointF(0, p.fontMetrics().ascent()), QStringLiteral("second"));
    });
    // 8.5 x 11 inches less 0.25 inch at each side and 0.5 inch at top and bottom.
    QCOMPARE(width, 2400);
    QCOMPARE(height, 3000);

    const QString document = waitForNewJob(before);
    QVERIFY(!document.isEmpty());
    const PdfText text = readPdf(m_cups.pdftotext(), document);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages, (QList<QSizeF>{QSizeF(612, 792), QSizeF(612, 792)}));
    for (const QString &word : {QStringLiteral("corner"), QStringLiteral("second")}) {
        const PdfLine *l = text.find(word);
        QVERIFY2(l, qPrintable(word));
        QVERIFY2(qAbs(l->xMin - 18) < 1 && qAbs(l->yMin - 36) < 1,
                 qPrintable(QStringLiteral("%1 at %2, %3 pt").arg(word).arg(l->xMin).arg(l->yMin)));
    }
    QCOMPARE(text.find(QStringLiteral("second"))->page, 2);
}

void TestCupsPrint::longListGoesOnFurtherPages_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("40 messages") << 40;
    QTest::newRow("100 messages") << 100;
}

// On Letter paper the printable area runs from 36 pt to 756 pt down the
// page. Every row comes out, numbered on from page to page at the same
// spacing, the total and the rule follow the last row, and nothing is
// drawn outside that area.
void TestCupsPrint::longListGoesOnFurtherPages()
{
    QFETCH(int, n);
    if (!m_cups.letterQueue())
        QD_CANNOT_RUN("no driver for a Letter queue (package cups-filters)");
    constexpr double Top = 36, Bottom = 756, Step = 21.6;
    QString document;
    PdfText text;
    printFromWindow(testing::dailyRecords(n, "item ", 1), &document, &text);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(text.pages.size() >= 2, qPrintable(QString::number(text.pages.size())));

    // The first page as a one-page printout has it.
    QCOMPARE(text.lines.value(0).text, QStringLiteral("Quillday v3.20"));
    QCOMPARE(text.lines.value(1).text, QStringLiteral("Your messages for today (20/12/2026) are as follows:"));
    QCOMPARE(text.lines[0].page, 1);
    QCOMPARE(text.lines[1].page, 1);
    QCOMPARE(text.lines.size(), n + 3);

    for (int k = 1; k <= n; ++k) {
        const PdfLine &row = text.lines[k + 1];
        QCOMPARE(row.text, QStringLiteral("%1) [ ] item %1").arg(k));
        const PdfLine &before = text.lines[k];
        if (k == 1) {
            QCOMPARE(row.page, 1);
            QVERIFY2(qAbs(row.yMin - before.yMin - 31.2) < 0.6, qPrintable(QString::number(row.yMin)));
        } else if (row.page == before.page) {
            QVERIFY2(qAbs(row.yMin - before.yMin - Step) < 0.6, qPrintable(row.text));
        } else {
            // A new page only when the row would not have fitted, and the
            // row then stands at the top of the new one.
            QCOMPARE(row.page, before.page + 1);
            QVERIFY2(before.yMax + Step > Bottom, qPrintable(before.text));
            QVERIFY2(qAbs(row.yMin - (Top + 2.4)) < 0.6, qPrintable(QString::number(row.yMin)));
        }
    }
    const PdfLine &last = text.lines[n + 1], &total = text.lines[n + 2];
    QCOMPARE(total.text, QStringLiteral("A total of %1 message(s)").arg(n));
    QCOMPARE(total.page, int(text.pages.size()));
    if (total.page == last.page)
        QVERIFY2(qAbs(total.yMin - last.yMin - 2 * Step) < 0.6, qPrintable(QString::number(total.yMin)));
    else
        QVERIFY2(qAbs(total.yMin - (Top + 2.4)) < 0.6, qPrintable(QString::number(total.yMin)));
    for (const PdfLine &l : text.lines)
        QVERIFY2(l.yMin >= Top && l.yMax <= Bottom,
                 qPrintable(QStringLiteral("%1 from %2 to %3 pt").arg(l.text).arg(l.yMin).arg(l.yMax)));

    // The ink: nothing below the printable area on any page, and the rule a
    // step below the total, across the printable width (18 to 594 pt).
    const ToolRun render = runTool(m_cups.pdftoppm(), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"), document,
                                        path(QStringLiteral("render"))});
    QCOMPARE(render.code, 0);
    const QStringList images = QDir(m_root).entryList({QStringLiteral("render-*.pgm")}, QDir::Files, QDir::Name);
    QCOMPARE(images.size(), text.pages.size());
    constexpr double PxPerPt = 100.0 / 72;
    int ruleRow = -1;
    for (int p = 0; p < images.size(); ++p) {
        const QImage page(path(images[p]));
        QVERIFY(!page.isNull());
        QFile::remove(path(images[p]));
        QPoint ink(-1, -1);
        for (int y = int(Bottom * PxPerPt) + 1; y < page.height() && ink.y() < 0; ++y)
            for (int x = 0; x < page.width() && ink.y() < 0; ++x)
                if (qGray(page.pixel(x, y)) <= 200)
                    ink = QPoint(x, y);
        QVERIFY2(ink.y() < 0,
                 qPrintable(QStringLiteral("ink at %1, %2 px on page %3").arg(ink.x()).arg(ink.y()).arg(p + 1)));
        if (p + 1 != total.page)
            continue;
        for (int y = int(total.yMax * PxPerPt); y < int(Bottom * PxPerPt) && ruleRow < 0; ++y) {
            int dark = 0;
            for (int x = int(18 * PxPerPt); x < int(594 * PxPerPt); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
            if (dark > 0.98 * (576 * PxPerPt))
                ruleRow = y;
        }
    }
    // The rule's top stands 90 units (21.6 pt) below the total's top.
    QVERIFY2(qAbs(ruleRow / PxPerPt - (total.yMin + Step)) < 1.5,
             qPrintable(QStringLiteral("rule at %1 pt, total at %2 pt").arg(ruleRow / PxPerPt).arg(total.yMin)));
}

void TestCupsPrint::refusedOrFailedJob_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    // The serial backend may be run only by root.
    QTest::addColumn<bool>("needsRoot");
    const QString printer = QStringLiteral("The printer \"quillday-test\" ");
    QTest::newRow("queue rejects jobs")
        << "cupsreject" << QStringList{QStringLiteral("-r"), QStringLiteral("Out of toner"), Queue}
        << printer + QStringLiteral("did not take the printout: it is not accepting printouts (Out of toner)")
        << false;
    QTest::newRow("queue stopped")
        << "cupsdisable" << QStringList{QStringLiteral("-r"), QStringLiteral("Jammed in tray 2"), Queue}
        << printer + QStringLiteral("is stopped, so nothing was printed: Jammed in tray 2") << false;
    // The device cannot be opened: the scheduler holds the job to try again
    // later, or with the abort-job policy aborts it.
    const QString noDevice =
        printer + QStringLiteral("could not print: Unable to open serial port: No such file or directory");
    QTest::newRow("device fails, job held")
        << "lpadmin"
        << QStringList{QStringLiteral("-p"), Queue, QStringLiteral("-v"), QStringLiteral("serial:/dev/qd-none")}
        << noDevice << true;
    QTest::newRow("device fails, job aborted")
        << "lpadmin"
        << QStringList{QStringLiteral("-p"), Queue, QStringLiteral("-v"), QStringLiteral("serial:/dev/qd-none"),
                       QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")}
        << noDevice << true;
}

// The error box tells the printer and CUPS's reason, and no job is left in
// the queue that could come out later, after the user was told it failed.
void TestCupsPrint::refusedOrFailedJob()
{
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(bool, needsRoot);
    if (needsRoot && !testing::isRoot())
        QD_CANNOT_RUN("the serial backend runs only for a scheduler running as root");
    const ToolRun set = m_cups.admin(command, args);
    QVERIFY2(set.code == 0, qPrintable(set.out));

    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    MainWindow &mf = fx.start();
    mf.show();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{error});
    QCOMPARE(unfinishedJobs(), QString());
}

void TestCupsPrint::jobNotPrintedInTimeAllowed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    // The parallel backend finds no port and retries every 30 seconds.
    QTest::newRow("device not connected")
        << QStringList{QStringLiteral("-v"), QStringLiteral("parallel:/dev/qd-none")}
        << QStringLiteral("Printer not connected; will retry in 30 seconds");
    QTest::newRow("queue holds every job until released")
        << QStringList{QStringLiteral("-o"), QStringLiteral("job-hold-until-default=indefinite")}
        << QStringLiteral("the queue holds the printout until someone releases it");
}

// A job that neither prints nor fails within the time allowed stays in the
// queue, and the user is told so. The window answers meanwhile: the clock
// goes on, and a second Print is turned away.
void TestCupsPrint::jobNotPrintedInTimeAllowed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const ToolRun set = lpadmin(QStringList{QStringLiteral("-p"), Queue} + args);
    QVERIFY2(set.code == 0, qPrintable(set.out));

    constexpr auto Allowed = 3s;
    AppFixture fx;
    QtPrintSeam printer(Allowed);
    fx.printer = &printer;
    MainWindow &mf = fx.start();
    mf.show();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(50);
    QTimer::singleShot(500, &mf, [&] { QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton); });
    fx.prompter.answerAsk(true);
    fx.prompter.answerAsk(true);
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    const std::chrono::milliseconds waited(took.elapsed());
    QVERIFY2(waited >= Allowed && waited < Allowed + std::chrono::milliseconds(testing::patience(10s)),
             qPrintable(QString::number(took.elapsed())));
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QCOMPARE(fx.prompter.errors(),
             (QStringList{QStringLiteral("A printout is already under way"),
                          QStringLiteral("The printer \"quillday-test\" has not printed within 3 seconds and keeps the "
                                         "printout in its queue: ") +
                              reason}));
    QVERIFY2(unfinishedJobs().startsWith(Queue + QLatin1Char('-')), qPrintable(unfinishedJobs()));
}

void TestCupsPrint::onceQueued(QTimer &poll, const std::function<void()> &action)
{
    connect(&poll, &QTimer::timeout, this, [this, &poll, action] {
        if (unfinishedJobs().isEmpty())
            return;
        poll.stop();
        action();
    });
    poll.start(50);
}

void TestCupsPrint::printFromWindow(const QByteArray &messages, QString *document, PdfText *text)
{
    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    fx.putFile(MessFileName, messages);
    MainWindow &mf = fx.start();
    mf.show();
    const QStringList before = jobFiles();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList());

    *document = waitForNewJob(before);
    QVERIFY2(!document->isEmpty(), "no finished job reached the private spool");
    *text = readPdf(m_cups.pdftotext(), *document);
    QVERIFY2(text->error.isEmpty(), qPrintable(text->error));
}

void TestCupsPrint::queueChangedWhileFollowed_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    const QString printer = QStringLiteral("The printer \"quillday-test\" ");
    QTest::newRow("job cancelled in the queue")
        << "cancel" << QStringList{QStringLiteral("-a"), Queue}
        << printer + QStringLiteral("could not print: the printout was cancelled in its queue");
    // The scheduler forgets the queue's jobs with it, as one that keeps no
    // history forgets every job that has ended.
    QTest::newRow("queue deleted") << "lpadmin" << QStringList{QStringLiteral("-x"), Queue}
                                   << printer + QStringLiteral("took the printout, but the printer's queue no longer "
                                                               "knows the printout; it may not have printed");
}

// Whatever happens to the job in the queue while it is followed is told as
// a sentence; a job that vanished is never taken for printed.
void TestCupsPrint::queueChangedWhileFollowed()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const ToolRun hold = m_cups.holdEveryJob();
    QVERIFY2(hold.code == 0, qPrintable(hold.out));

    AppFixture fx;
    QtPrintSeam printer(120s);
    fx.printer = &printer;
    MainWindow &mf = fx.start();
    mf.show();
    QTimer poll;
    onceQueued(poll, [&] {
        const ToolRun r = m_cups.admin(tool, args);
        QVERIFY2(r.code == 0, qPrintable(r.out));
    });
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QVERIFY2(!poll.isActive(), "the job never reached the queue");
    QCOMPARE(fx.prompter.errors(), QStringList{error});
    QCOMPARE(m_cups.lpstat({QStringLiteral("-o")}).trimmed(), QString());
}

// Escape while the job waits in the queue: the quit saves as always, and
// the user hears that the printout is still waiting there before the window
// goes. (The fixture's end of the process does not end the event loop as
// the program's does, so here the follow goes on to its time limit after it.)
void TestCupsPrint::quitWhileTheJobWaits()
{
    const ToolRun hold = m_cups.holdEveryJob();
    QVERIFY2(hold.code == 0, qPrintable(hold.out));

    AppFixture fx;
    // The window follows the job long enough for the test to see it queued
    // on a slow machine; once it has quit, the follow runs out unseen.
    QtPrintSeam printer(std::chrono::milliseconds(patience(10s)));
    fx.printer = &printer;
    MainWindow &mf = fx.start();
    // Escape is a shortcut of the window, which keys reach only once it is
    // the active window; until then the key goes to the jotter and nothing
    // quits. The window gets active through the event loop: wait for it
    // here, not in the loop that follows the job, where the first look at
    // the queue may come before it.
    mf.show();
    mf.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mf, patience(10s)));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &mf, patience(10s));
    const QByteArray prefsBefore = fx.file(PrefFileName);
    QTimer poll;
    onceQueued(poll, [&] { QTest::keyClick(control<QPlainTextEdit>(mf, "TMMem"), Qt::Key_Escape); });
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QVERIFY2(!poll.isActive(), "the job never reached the queue");
    QCOMPARE(fx.processEnds(), 1);
    QVERIFY(fx.file(PrefFileName) != prefsBefore);
    QCOMPARE(fx.prompter.errors().value(0),
             QStringLiteral("The printout is still waiting in the queue of the printer \"quillday-test\""));
    QVERIFY2(unfinishedJobs().startsWith(Queue + QLatin1Char('-')), qPrintable(unfinishedJobs()));
}

void TestCupsPrint::noPrinterToPrintOn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error");
    QTest::newRow("the queue removed") << "removed" << "There is no default printer to print on";
    QTest::newRow("no scheduler answers")
        << "dead socket" << QStringLiteral("The print service does not answer (CUPS at \"%1\")").arg(path("dead.sock"));
    QTest::newRow("PRINTER names no queue") << "PRINTER" << "There is no printer named \"ghost\" to print on";
    QTest::newRow("LPDEST names no queue") << "LPDEST" << "There is no printer named \"ghost\" to print on";
}

// No printer to print on: one error box after OK that says why, and no job.
void TestCupsPrint::noPrinterToPrintOn()
{
    QFETCH(QString, how);
    QFETCH(QString, error);
    const QStringList before = jobFiles();
    if (how == QLatin1String("removed")) {
        const ToolRun del = lpadmin({QStringLiteral("-x"), Queue});
        QVERIFY2(del.code == 0, qPrintable(del.out));
        QTRY_VERIFY(QPrinterInfo::defaultPrinter().isNull());
    }
    // Set for this process alone, as the user's environment would set them
    // for the program; taken back before the next case.
    const auto restore = qScopeGuard([] {
        cupsSetServer(nullptr);
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    });
    if (how == QLatin1String("dead socket"))
        cupsSetServer(path("dead.sock").toUtf8().constData());
    else if (how != QLatin1String("removed"))
        qputenv(how.toLatin1().constData(), "ghost");

    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    MainWindow &mf = fx.start();
    mf.show();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{error});
    QCOMPARE(jobFiles(), before);
}

// A message longer than the printable width is wrapped within it: on the
// paper every line of it stands inside the area the printer can print on,
// it reads as typed, and the next row follows below its last line.
void TestCupsPrint::longMessageWrapsOnThePage()
{
    if (!m_cups.letterQueue())
        QD_CANNOT_RUN("no driver for a Letter queue (package cups-filters)");
    constexpr double Left = 18, Right = 594, Step = 21.6;
    const QByteArray words = "Ring the garage about the brakes, then collect the parcel from the post office before "
                             "five, and remember that the library books are due back on Friday or the fine doubles";
    const QByteArray unbroken = "https://example.org/" + QByteArray(150, 'x');
    QString document;
    PdfText text;
    printFromWindow(rec("D", words + " " + unbroken) + rec("D", "short one"), &document, &text);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(text.pages.size(), 1);
    const QStringList lines = text.texts();
    const qsizetype second = lines.indexOf(QStringLiteral("2) [ ] short one"));
    QVERIFY2(second > 3, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines[2].startsWith(QLatin1String("1) [ ] Ring the garage")), qPrintable(lines[2]));
    // Wrapped at blanks, and within the long word where it must be.
    QString joined = lines.mid(2, second - 2).join(QString());
    QCOMPARE(joined.remove(QLatin1Char(' ')),
             QString::fromLatin1("1)[]" + words + unbroken).remove(QLatin1Char(' ')));
    const PdfLine &first = text.lines[2];
    for (qsizetype i = 2; i < second; ++i) {
        const PdfLine &l = text.lines[i];
        QVERIFY2(l.xMin >= Left && l.xMax <= Right,
                 qPrintable(QStringLiteral("%1 from %2 to %3 pt").arg(l.text).arg(l.xMin).arg(l.xMax)));
        QVERIFY2(qAbs(l.yMin - first.yMin - (i - 2) * Step) < 0.6, qPrintable(l.text));
        if (i > 2)
            QVERIFY2(l.xMin > first.xMin + 10, qPrintable(QStringLiteral("%1 at %2 pt").arg(l.text).arg(l.xMin)));
    }
    QVERIFY2(qAbs(text.lines[second].yMin - text.lines[second - 1].yMin - Step) < 0.6,
             qPrintable(QString::number(text.lines[second].yMin)));
    QCOMPARE(lines.value(second + 1), QStringLiteral("A total of 2 message(s)"));

    // The ink: nothing right of the printable area.
    const ToolRun render = runTool(m_cups.pdftoppm(), {QStringLiteral("-r"), QStringLiteral("100"),
                                                        QStringLiteral("-gray"), QStringLiteral("-singlefile"),
                                                        document, path(QStringLiteral("wide"))});
    QCOMPARE(render.code, 0);
    const QImage page(path(QStringLiteral("wide.pgm")));
    QVERIFY(!page.isNull());
    QFile::remove(path(QStringLiteral("wide.pgm")));
    for (int x = int(Right * 100 / 72) + 2; x < page.width(); ++x)
        for (int y = 0; y < page.height(); ++y)
            QVERIFY2(qGray(page.pixel(x, y)) > 200, qPrintable(QStringLiteral("ink at %1, %2 px").arg(x).arg(y)));
}

int main(int argc, char *argv[])
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qdcups-XXXXXX"));
    if (!root.isValid())
        qFatal("cannot make a temporary folder");
    PrivateCups::useSchedulerIn(root.path());

    QApplication app(argc, argv);
    TestCupsPrint test(root.path());
    // A case that could not be set up makes the run a skip, never a pass.
    return qd::testing::execTests(&test, argc, argv);
}

#include "tst_cupsprint.moc"
