// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateCups.h"

#include "Isolation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

using namespace std::chrono_literals;

namespace qd::testing {

namespace {

// Writes the text as UTF-8, replacing what the file held. An empty text still counts as success,
// since write() then returns 0 and not -1.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

} // namespace

// Looks in these four folders in this order and ignores PATH. The result is empty when the tool is
// in none of them, which start() uses to detect missing packages.
QString systemTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

ToolRun runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolRun r;
    // On this path the code keeps its initial -1. The second wait lets the killed child end before
    // the QProcess is destroyed.
    if (!p.waitForFinished(patience(60s))) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("%1 timed out").arg(program);
        return r;
    }
    // An exit code means nothing after a crash, so -1 stands in for it and callers can simply
    // compare with 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Matches a whole line exactly and returns the first one. The pointer leads into lines, so it
// holds only while this PdfText lives and its list is unchanged.
const PdfLine *PdfText::find(const QString &text) const
{
    for (const PdfLine &l : lines)
        if (l.text == text)
            return &l;
    return nullptr;
}

QStringList PdfText::texts() const
{
    QStringList out;
    for (const PdfLine &l : lines)
        out << l.text;
    return out;
}

// Runs pdftotext with its output on stdout and reads the XML in one pass: a page adds a size, a
// line's start takes its box, its words are gathered, and its end stores it. After a parse error
// the pages and lines read so far are still returned, so check error first.
PdfText readPdf(const QString &pdftotext, const QString &document)
{
    PdfText out;
    const ToolRun r = runTool(pdftotext, {QStringLiteral("-bbox-layout"), document, QStringLiteral("-")});
    if (r.code != 0) {
        out.error = r.out;
        return out;
    }
    QXmlStreamReader xml(r.out);
    PdfLine line{};
    QStringList words;
    // Reads from the element the reader stands on, so it must be called before the reader moves
    // on. A missing attribute gives 0.
    const auto number = [&](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("page")) {
            out.pages.append(QSizeF(number("width"), number("height")));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("line")) {
            // The current page has already been appended, so the size of the list is its number
            // counted from 1: a line met after the second page element gets 2.
            line = {QString(), int(out.pages.size()), number("xMin"), number("yMin"), number("xMax"), number("yMax")};
            words.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("word")) {
            words << xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("line")) {
            line.text = words.join(QLatin1Char(' '));
            out.lines.append(line);
        }
    }
    if (xml.hasError())
        out.error = xml.errorString();
    return out;
}

// The CUPS library and its tools take their server from the environment, and a value starting with
// a slash is a socket path. start() compares CUPS_SERVER with this same path, so both must be
// given the same root.
void PrivateCups::useSchedulerIn(const QString &root)
{
    qputenv("CUPS_SERVER", QDir(root).filePath(QStringLiteral("cups.sock")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", root.toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
    // Either variable would name a default destination ahead of the scheduler's own default queue.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

QString PrivateCups::path(const QString &name) const { return QDir(m_root).filePath(name); }

// Works in a fixed order: find the tools, check the environment, make the folders, write both
// settings files, launch cupsd, wait until it answers, then create the queue. cannotRun is true
// during the first checks, false once they pass, and true again if the scheduler does not start or
// stops early.
QString PrivateCups::start(bool *cannotRun)
{
    *cannotRun = true;
    const QString cupsd = systemTool(QStringLiteral("cupsd"));
    m_lpadmin = systemTool(QStringLiteral("lpadmin"));
    m_lpstat = systemTool(QStringLiteral("lpstat"));
    m_pdftotext = systemTool(QStringLiteral("pdftotext"));
    m_pdftoppm = systemTool(QStringLiteral("pdftoppm"));
    // cupsreject is looked up just to see that it is there; admin() finds it again by name when a
    // test needs it.
    if (cupsd.isEmpty() || m_lpadmin.isEmpty() || m_lpstat.isEmpty() || systemTool(QStringLiteral("cupsreject")).isEmpty())
        return QStringLiteral("CUPS is not installed (packages cups, cups-client, cups-bsd)");
    if (m_pdftotext.isEmpty() || m_pdftoppm.isEmpty())
        return QStringLiteral("pdftotext and pdftoppm are not installed (package poppler-utils)");
    // lpadmin and lpstat follow CUPS_SERVER, so with another value the steps below would change
    // the queues of a different scheduler.
    if (qgetenv("CUPS_SERVER") != path(QStringLiteral("cups.sock")).toLocal8Bit())
        return QStringLiteral("useSchedulerIn() was not called for %1").arg(m_root);

    *cannotRun = false;
    for (const char *dir : {"spool", "spool/tmp", "cache", "state", "log"})
        if (!QDir().mkpath(path(QString::fromLatin1(dir))))
            return QStringLiteral("cannot make %1").arg(path(QString::fromLatin1(dir)));
    // Job documents stay in the private spool so that the test can read them;
    // the queue's device writes nowhere.
    const bool written =
        writeText(path(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\n"
                                 "LogLevel info\n"
                                 "Browsing No\n"
                                 "WebInterface No\n"
                                 "DefaultAuthType None\n"
                                 "PreserveJobFiles Yes\n"
                                 "PreserveJobHistory Yes\n"
                                 "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                 "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                      .arg(path(QStringLiteral("cups.sock"))));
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
    // Not root: the scheduler runs as this user and group.
    if (!isRoot())
        files += QStringLiteral("User %1\nGroup %2\n").arg(geteuid()).arg(getegid());
    if (!written || !writeText(path(QStringLiteral("cups-files.conf")), files))
        return QStringLiteral("cannot write the scheduler's settings in %1").arg(m_root);

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground. Otherwise it would detach, and m_cupsd could neither tell
    // whether it still runs nor stop it.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), path(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(patience(30s))) {
        *cannotRun = true;
        return QStringLiteral("the private scheduler does not start: ") + m_cupsd.errorString();
    }
    QDeadlineTimer answered(patience(60s));
    // Ends when the scheduler answers, exits or runs out of time. lpstat reports "is not running"
    // until then, which does not contain "is running". qWait runs the event loop between the
    // tries.
    while (!lpstat({QStringLiteral("-r")}).contains(QLatin1String("is running")) &&
           m_cupsd.state() == QProcess::Running && !answered.hasExpired())
        QTest::qWait(100);
    // Tested before the deadline so that an early exit is reported with cupsd's own output and its
    // error log, which tell more than a timeout.
    if (m_cupsd.state() != QProcess::Running) {
        QFile log(path(QStringLiteral("log/error_log")));
        log.open(QIODevice::ReadOnly);
        *cannotRun = true;
        return QStringLiteral("the private scheduler stopped: ") + QString::fromLocal8Bit(m_cupsd.readAll() + log.readAll());
    }
    if (answered.hasExpired())
        return QStringLiteral("the private scheduler did not answer");
    QString why;
    return freshQueue(&why) ? QString() : why;
}

void PrivateCups::stop()
{
    // Makes a second call harmless: the destructor calls stop() again after a test has already
    // done so.
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // Asks cupsd to end by itself first and kills it only if it has not done so in time.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(patience(30s))) {
        m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
}

bool PrivateCups::freshQueue(QString *why)
{
    // Deleting the queue takes its jobs and changed options with it. The result is ignored because
    // on the first call there is no queue to delete.
    runTool(m_lpadmin, {QStringLiteral("-x"), Queue});
    // The queue must exist before -d can make it the default. -E has to follow -p: there it
    // enables the queue and accepts jobs, while before it the option asks for encryption.
    for (const QStringList &args : {QStringList{QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                QStringLiteral("file:///dev/null")},
                                    QStringList{QStringLiteral("-d"), Queue}}) {
        const ToolRun r = runTool(m_lpadmin, args);
        if (r.code != 0) {
            *why = r.out;
            return false;
        }
    }
    return true;
}

bool PrivateCups::letterQueue()
{
    const QString ppd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
    if (!QFile::exists(ppd))
        return false;
    // Changes the existing queue and leaves its device alone, so freshQueue() must have run first;
    // its next run removes the driver again.
    const ToolRun r = runTool(m_lpadmin, {QStringLiteral("-p"), Queue, QStringLiteral("-P"), ppd, QStringLiteral("-o"),
                                          QStringLiteral("PageSize=Letter")});
    return r.code == 0;
}

QStringList PrivateCups::jobFiles() const
{
    // The scheduler names documents with a leading d and job control files with a leading c, so
    // d00001-001 is listed and c00001 is not. QDir::Files leaves out the tmp folder.
    return QDir(path(QStringLiteral("spool"))).entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name);
}

// Take before from jobFiles() ahead of printing, or the new document will be counted as an old
// one.
QString PrivateCups::waitForNewJob(const QStringList &before) const
{
    QDeadlineTimer deadline(patience(60s));
    while (!deadline.hasExpired()) {
        // What remains after the removal is new: with d00001-001 before and d00001-001, d00002-001
        // now, d00002-001 is left. Two new documents never match, and the wait then ends with an
        // empty path.
        QStringList now = jobFiles();
        for (const QString &f : before)
            now.removeAll(f);
        // A document can lie in the spool while its job is still being received or processed, so
        // the job must also have left the unfinished list and appear among the completed ones. The
        // file count comes first and spares running lpstat while nothing has arrived.
        if (now.size() == 1 && unfinishedJobs().isEmpty() &&
            lpstat({QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), Queue}).contains(Queue))
            return path(QStringLiteral("spool/") + now.first());
        QTest::qWait(100);
    }
    return QString();
}

} // namespace qd::testing
