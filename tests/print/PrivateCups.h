// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CUPS scheduler of the test's own for the printing tests: it listens on a
// unix socket in a temporary folder, keeps every job's document in its spool
// so that a test can read what reached the queue, and serves one default
// queue. The machine's own scheduler, printers and settings are never
// touched. Qt Core and Qt Test only; poppler-utils read the documents back.
#include <QList>
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qd::testing {

// A tool of the system by name, in the usual folders (cupsd is in /usr/sbin).
QString systemTool(const QString &name);

struct ToolRun {
    int code = -1; // -1 when it crashed or did not end within 30 seconds
    QString out;   // standard output and error together
};
ToolRun runTool(const QString &program, const QStringList &args);

// A line of a PDF as pdftotext -bbox-layout finds it: its words joined by
// blanks, its page (from 1) and its box in points from the page's top-left.
struct PdfLine {
    QString text;
    int page;
    double xMin, yMin, xMax, yMax;
};

struct PdfText {
    QList<QSizeF> pages; // in points
    QList<PdfLine> lines; // in reading order
    QString error;

    const PdfLine *find(const QString &text) const;
    QStringList texts() const;
};

PdfText readPdf(const QString &pdftotext, const QString &document);

class PrivateCups {
public:
    static inline const QString Queue = QStringLiteral("quillday-test");

    // Makes this process, and every program it starts from now on, see only
    // the scheduler whose folder is root: call it in main(), before anything
    // talks to CUPS. Nothing of the user's or the machine's own settings
    // (client.conf, lpoptions, LPDEST, PRINTER) is seen.
    static void useSchedulerIn(const QString &root);

    explicit PrivateCups(const QString &root) : m_root(root) {}
    ~PrivateCups() { stop(); }

    // Starts the scheduler and makes Queue the default queue. Empty when it
    // runs; else why not, and cannotRun tells whether that is this machine's
    // lack (CUPS or poppler-utils not installed, no scheduler allowed here)
    // rather than a fault.
    QString start(bool *cannotRun);
    void stop();

    // The default queue, as every case begins with it: raw, enabled,
    // accepting, printing to /dev/null, with no job left from before.
    bool freshQueue(QString *why);
    // The default queue with a driver for US Letter paper with margins of
    // 6.35 mm at the sides and 12.7 mm at top and bottom; false without the
    // driver (package cups-filters).
    bool letterQueue();
    // The default queue holding every job until it is released.
    ToolRun holdEveryJob() const
    {
        return admin(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), Queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=indefinite")});
    }

    // One of the scheduler's administration tools (lpadmin, cupsreject, ...)
    // with the given arguments.
    ToolRun admin(const QString &tool, const QStringList &args) const { return runTool(systemTool(tool), args); }
    QString lpstat(const QStringList &args) const { return runTool(m_lpstat, args).out; }
    // The jobs of the queue that have not ended, as lpstat -o lists them.
    QString unfinishedJobs() const { return lpstat({QStringLiteral("-o"), Queue}).trimmed(); }

    // The documents in the spool, by name.
    QStringList jobFiles() const;
    // Waits until the queue holds no unfinished job and one document more
    // than before is in the spool; returns its path, empty if none came.
    QString waitForNewJob(const QStringList &before) const;

    QString path(const QString &name) const;
    QString pdftotext() const { return m_pdftotext; }
    QString pdftoppm() const { return m_pdftoppm; }

private:
    QString m_root;
    QString m_lpadmin, m_lpstat, m_pdftotext, m_pdftoppm;
    QProcess m_cupsd;
};

} // namespace qd::testing
