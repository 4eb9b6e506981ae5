// SPDX-License-Identifier: GPL-3.0-or-later
// The session alone, as the login start and the shell use it: no
// application object, no widget. Runs the start-up sequence on a data folder for today,
// evaluates the messages for each further date given, then quits as the user
// would, and prints what each date lists. An error of the start-up goes to
// stderr and the run goes on with what was loaded, as the window does.
//   quillday_coreplay DIR TODAY(yyyy-MM-dd) TIME(HH:mm:ss) LOCALE DATE...
#include "Error.h"
#include "Session.h"

#include <QDate>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: quillday_coreplay DIR TODAY TIME LOCALE DATE...\n");
        return 2;
    }
    const QDate today = QDate::fromString(QString::fromLocal8Bit(argv[2]), Qt::ISODate);
    const QTime time = QTime::fromString(QString::fromLocal8Bit(argv[3]), Qt::ISODate);
    qd::Session session(qd::DataPaths{QString::fromLocal8Bit(argv[1])},
                        qd::DateForms::fromLocale(QLocale(QString::fromLocal8Bit(argv[4]))));
    try {
        if (session.startUp(qd::StartOptions(), today))
            return 3;
    } catch (const QuilldayError &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    for (int i = 5; i < argc; ++i) {
        const QDate date = QDate::fromString(QString::fromLocal8Bit(argv[i]), Qt::ISODate);
        bool stopped = false;
        try {
            session.setDate(date);
        } catch (const QuilldayError &) {
            stopped = true;
        }
        std::printf("%s:", argv[i]);
        for (const QString &text : session.day().dueTexts())
            std::printf(" [%s]", text.toUtf8().constData());
        std::printf("%s\n", stopped ? " (stopped)" : "");
    }
    try {
        session.quit(session.prefs().state(), session.jotter().text(), QDateTime(today, time));
    } catch (const QuilldayError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
