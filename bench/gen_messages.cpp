// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a generated message file and its remind twin:
//   quillday_genmessages N DATE(yyyy-MM-dd) QUILLDAY_FILE REMIND_FILE [--quiet] [--extras=PERCENT]
#include "MessageGen.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Command-line front end to generateMessages: main checks the arguments, generates both texts in
// memory, writes them through writeAll and prints the due count. It returns 2 for bad arguments
// and 1 when a file cannot be written. writeAll flushes before reporting success, because QFile
// buffers writes and a failure may show only then.
static bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 5) {
        err << "usage: quillday_genmessages N yyyy-MM-dd QUILLDAY_FILE REMIND_FILE [--quiet] [--extras=PERCENT]\n";
        return 2;
    }
    bool ok = false;
    const int n = args[1].toInt(&ok);
    const QDate date = QDate::fromString(args[2], QStringLiteral("yyyy-MM-dd"));
    if (!ok || n < 0 || !date.isValid()) {
        err << "bad record count or date\n";
        return 2;
    }
    bool quiet = false;
    int extras = 0;
    // Element 0 is the program name and 1 to 4 are the required arguments, so options start at 5.
    // The 9 is the length of "--extras=".
    for (const QString &option : args.mid(5)) {
        if (option == QStringLiteral("--quiet"))
            quiet = true;
        else if (option.startsWith(QStringLiteral("--extras=")))
            extras = option.mid(9).toInt();
    }
    const qdbench::GeneratedFiles files = qdbench::generateMessages(n, date, quiet, 20260514, extras);
    if (!writeAll(args[3], files.quillday) || !writeAll(args[4], files.remind)) {
        err << "cannot write the output files\n";
        return 1;
    }
    QTextStream(stdout) << files.dueOnDate << " due on " << args[2] << "\n";
    return 0;
}
