// Printing end to end: the Print button of the real window sends its page
// through Qt to a private CUPS scheduler that this test starts for itself,
// and the PDF that reaches the queue is read back with pdftotext. The
// machine's own scheduler and printers are never touched.
#include "AppFixture.h"
#include "Constants.h"
#include "QtPrintSeam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace qd;

namespace {

const QString Queue = QStringLiteral("quillday-test");

QByteArray rec(const char *rule, const char *text) { return QByteArray(rule) + char(0x87) + text + "\r\n"; }

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

struct Run {
    int code = -1;
    QString out;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// A word of pdftotext -bbox output: its text and its top-left in points.
struct Word {
    QString text;
    double x, y;
};

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT
public:
    explicit TestCupsPrint(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void printButtonPrintsThePage();
    void pageWorksAt300UnitsPerInch();
    void noDefaultPrinter();

private:
    QString path(const QString &name) const { return QDir(m_root).filePath(name); }
    QStringList jobFiles() const;
    QString waitForNewJob(const QStringList &before);
    QString lpstat(const QStringList &args) { return run(m_lpstat, args).out; }

    QString m_root;
    QString m_lpadmin, m_lpstat, m_pdftotext;
    QProcess m_cupsd;
};

void TestCupsPrint::initTestCase()
{
    const QString cupsd = tool(QStringLiteral("cupsd"));
    m_lpadmin = tool(QStringLiteral("lpadmin"));
    m_lpstat = tool(QStringLiteral("lpstat"));
    m_pdftotext = tool(QStringLiteral("pdftotext"));
    if (cupsd.isEmpty() || m_lpadmin.isEmpty() || m_lpstat.isEmpty())
        QSKIP("CUPS is not installed (packages cups, cups-client, cups-bsd)");
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (package poppler-utils)");

    for (const char *dir : {"spool", "spool/tmp", "cache", "state", "log"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(dir))));
    // Job documents stay in the private spool so that the test can read them;
    // the queue's device writes nowhere.
    QVERIFY(writeFile(path(QStringLiteral("cupsd.conf")),
                      QStringLiteral("Listen %1\n"
                                     "LogLevel info\n"
                                     "Browsing No\n"
                                     "WebInterface No\n"
                                     "DefaultAuthType None\n"
                                     "PreserveJobFiles Yes\n"
                                     "PreserveJobHistory Yes\n"
                                     "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                     "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                          .arg(path(QStringLiteral("cups.sock")))));
    QString files = QStringLiteral("ServerRoot %1\n"
                                   "RequestRoot %1/spool\n"
                                   "TempDir %1/spool/tmp\n"
                                   "CacheDir %1/cache\n"
                                   "StateDir %1/state\n"
                                   "ServerBin /usr/lib/cups\n"
                                   "DataDir /usr/share/cups\n"
                                   "ErrorLog %1/log/error_log\n"
                                   "AccessLog %1/log/access_log\n"
                                   "PageLog %1/log/page_log\n"
                                   "Printcap /dev/null\n"
                                   "FileDevice Yes\n")
                        .arg(m_root);
    if (geteuid() != 0) {
        // Not root: the scheduler runs as this user and group.
        files += QStringLiteral("User %1\nGroup %2\n").arg(geteuid()).arg(getegid());
    }
    QVERIFY(writeFile(path(QStringLiteral("cups-files.conf")), files));

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), path(QStringLiteral("cups-files.conf"))});
    QVERIFY2(m_cupsd.waitForStarted(10000), qPrintable(m_cupsd.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(lpstat({QStringLiteral("-r")}).contains(QLatin1String("is running")) ||
                                  m_cupsd.state() != QProcess::Running,
                              "the private scheduler did not answer", 15000);
    QFile log(path(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    QVERIFY2(m_cupsd.state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(m_cupsd.readAll() + log.readAll())));

    Run add = run(m_lpadmin, {QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("file:///dev/null")});
    QVERIFY2(add.code == 0, qPrintable(add.out));
    Run def = run(m_lpadmin, {QStringLiteral("-d"), Queue});
    QVERIFY2(def.code == 0, qPrintable(def.out));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), Queue);
}

void TestCupsPrint::cleanupTestCase()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished();
        }
    }
}

QStringList TestCupsPrint::jobFiles() const
{
    return QDir(path(QStringLiteral("spool"))).entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name);
}

// Waits until the queue holds no unfinished job and a new document is in
// the spool; returns its path.
QString TestCupsPrint::waitForNewJob(const QStringList &before)
{
    QString found;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QStringList now = jobFiles();
        for (const QString &f : before)
            now.removeAll(f);
        if (now.size() == 1 && lpstat({QStringLiteral("-o"), Queue}).trimmed().isEmpty() &&
            lpstat({QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), Queue})
                .contains(Queue)) {
            found = path(QStringLiteral("spool/") + now.first());
            break;
        }
        QTest::qWait(100);
    }
    return found;
}

void TestCupsPrint::printButtonPrintsThePage()
{
    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    fx.putFile(MessFileName, rec("D", "Call the bank") + rec("N21/12/2026", "not today") +
                                 rec("WSun", "Water the plants") + rec("D", "Pay 50% & tip"));
    TMF &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    const QStringList before = jobFiles();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(mf.PrintBut, Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.unscripted, 0);

    const QString document = waitForNewJob(before);
    QVERIFY2(!document.isEmpty(), "no finished job reached the private spool");
    QFile pdf(document);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    const Run text = run(m_pdftotext, {document, QStringLiteral("-")});
    QCOMPARE(text.code, 0);
    const QStringList want{
        QStringLiteral("Quillday v3.20"),
        QStringLiteral("Your messages for today (20/12/2026) are as follows:"),
        QStringLiteral("1) [ ] Call the bank"),
        QStringLiteral("2) [ ] Water the plants"),
        QStringLiteral("3) [ ] Pay 50% & tip"),
        QStringLiteral("A total of 3 message(s)"),
    };
    qsizetype at = 0;
    for (const QString &line : want) {
        const qsizetype found = text.out.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" missing or out of order in:\n%2").arg(line, text.out)));
        at = found + line.size();
    }
    QVERIFY(!text.out.contains(QLatin1String("not today")));
    // One page: pdftotext ends every page with a form feed.
    QCOMPARE(text.out.count(QLatin1Char('\f')), 1);

    // Where the words stand on paper, in points: the layout's 300-dpi units
    // are 0.24 point each, whatever the printer's own resolution.
    const Run boxes = run(m_pdftotext, {QStringLiteral("-bbox"), document, QStringLiteral("-")});
    QCOMPARE(boxes.code, 0);
    QList<Word> words;
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = wordRe.globalMatch(boxes.out); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    auto first = [&](const QString &text) -> Word {
        for (const Word &w : words)
            if (w.text == text)
                return w;
        return {QString(), -1000, -1000};
    };
    const Word your = first(QStringLiteral("Your")), row1 = first(QStringLiteral("1)")),
               row2 = first(QStringLiteral("2)")), row3 = first(QStringLiteral("3)")),
               totalWord = first(QStringLiteral("A")), heading = first(QStringLiteral("Quillday"));
    auto near = [](double got, double want) { return qAbs(got - want) < 0.6; };
    QVERIFY2(near(row2.y - row1.y, 21.6) && near(row3.y - row2.y, 21.6),
             qPrintable(QStringLiteral("rows at %1, %2, %3 pt").arg(row1.y).arg(row2.y).arg(row3.y)));
    QVERIFY2(near(row1.y - your.y, 31.2), qPrintable(QString::number(row1.y - your.y)));
    QVERIFY2(near(totalWord.y - row3.y, 43.2), qPrintable(QString::number(totalWord.y - row3.y)));
    QVERIFY2(near(row1.x - your.x, 24.0), qPrintable(QString::number(row1.x - your.x)));
    QVERIFY2(near(heading.x, your.x) && heading.y < your.y, qPrintable(QString::number(heading.x)));
}

// The seam itself: the painter's device is a 300-dpi page as wide as the
// printable area.
void TestCupsPrint::pageWorksAt300UnitsPerInch()
{
    QtPrintSeam printer;
    int dpiX = 0, dpiY = 0, width = 0;
    const QStringList before = jobFiles();
    printer.printPage([&](QPainter &p) {
        dpiX = p.device()->logicalDpiX();
        dpiY = p.device()->logicalDpiY();
        width = p.device()->width();
        p.drawText(QPointF(150, 100), QStringLiteral("x"));
    });
    QCOMPARE(dpiX, 300);
    QCOMPARE(dpiY, 300);
    // A4 or Letter, less the margins: between 7 and 8.5 inches.
    QVERIFY2(width > 2100 && width <= 2550, qPrintable(QString::number(width)));
    QVERIFY(!waitForNewJob(before).isEmpty());
}

// With the queue gone there is no default printer: one error box after OK,
// and no job.
void TestCupsPrint::noDefaultPrinter()
{
    const Run del = run(m_lpadmin, {QStringLiteral("-x"), Queue});
    QVERIFY2(del.code == 0, qPrintable(del.out));
    QTRY_VERIFY(QPrinterInfo::defaultPrinter().isNull());

    AppFixture fx;
    QtPrintSeam printer;
    fx.printer = &printer;
    TMF &mf = fx.start();
    mf.show();
    const QStringList before = jobFiles();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(mf.PrintBut, Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{QStringLiteral("There is no default printer to print on")});
    QCOMPARE(jobFiles(), before);
}

int main(int argc, char *argv[])
{
    // Everything CUPS-related in this process must see the private scheduler
    // from the first call on, and nothing of the user's or the machine's own
    // settings (client.conf, lpoptions, LPDEST).
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qdcups-XXXXXX"));
    if (!root.isValid())
        qFatal("cannot make a temporary folder");
    qputenv("CUPS_SERVER", QDir(root.path()).filePath(QStringLiteral("cups.sock")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", root.path().toLocal8Bit());
    qputenv("HOME", root.path().toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    QApplication app(argc, argv);
    TestCupsPrint test(root.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cupsprint.moc"
