// SPDX-License-Identifier: GPL-3.0-or-later
// Quillday: a small desktop reminder. The program itself needs Qt Core only:
// what ends at once (the shell's commands, the login start with nothing to
// show) ends here, the windows are loaded only when one is to show, and the
// notifications only for --notify and --daily.
#include "Autostart.h"
#include "CommandLine.h"
#include "DataDir.h"
#include "DateForms.h"
#include "DisplayCheck.h"
#include "Error.h"
#include "LoginStart.h"
#include "NotifyCommand.h"
#include "Shell.h"
#include "ShellArgs.h"
#include "WindowEntry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// The program's own file, wherever it is installed: what the autostart
// entry and the daily reminder start, and what the notification's action
// starts again for the window.
QString thisProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The login start's notification in the window's place (the preferences
// ask for it): the day counted for /P while it is sent, then the wait; its
// action opens the window on the same folder. Nothing when it could not be
// sent: the window opens instead, so that the day is seen all the same.
std::optional<int> notifyInPlaceOfWindow(const qd::LoginStartPlan &plan, const QString &dir, QDate today,
                                         const qd::DateForms &forms, const qd::WindowArguments &window)
{
    bool sent = false;
    int code = 0;
    qd::LoginStartCount count(dir, QDateTime::currentDateTime(), forms);
    const auto counted = [&] {
        sent = true;
        try {
            count.finish();
        } catch (const QuilldayError &e) {
            std::fprintf(stderr, "quillday: %s\n", qPrintable(e.text()));
            code = 1;
        }
    };
    const QStringList windowOnFolder =
        window.dataDir ? QStringList{QStringLiteral("--data-dir"), dir} : QStringList();
    try {
        return std::max(code, qd::notifyAtLogin(thisProgram(), plan.dueTexts, today, windowOnFolder, counted));
    } catch (const QuilldayError &e) {
        if (sent) {
            std::fprintf(stderr, "quillday: %s\n", qPrintable(e.text()));
            return 1;
        }
        try {
            count.undo();
        } catch (const QuilldayError &undone) {
            std::fprintf(stderr, "quillday: %s\nquillday: %s\n", qPrintable(e.text()), qPrintable(undone.text()));
            return 1;
        }
        std::fprintf(stderr, "quillday: %s; the window opens instead\n", qPrintable(e.text()));
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // --list, --upcoming, --export-ics, --autostart, --notify, --daily,
    // --help, --version.
    qd::ProgramCommands commands;
    commands.autostart = [](const QStringList &rest, QTextStream &out, QTextStream &err) {
        if (rest.size() > 1) {
            err << "quillday: --autostart takes one of on, off, status, not also \"" << rest.at(1) << "\"\n"
                << "Usage: quillday --autostart on|off|status\n";
            return 2;
        }
        return qd::autostart::runCommand(rest.value(0), thisProgram(), out, err);
    };
    commands.notify = [](const QStringList &texts, QDate date, QDate today, const QStringList &window, QTextStream &) {
        // Taken before the wait: should the program be replaced meanwhile,
        // the window then comes from the new one.
        const QString program = thisProgram();
        return qd::notifyAndWait(program, texts, date, today, window);
    };
    commands.daily = [](const QStringList &rest, QTextStream &out, QTextStream &err) {
        return qd::runDaily(rest, thisProgram(), out, err);
    };
    if (const std::optional<int> code = qd::runShellCommand(argumentsOf(argc, argv), commands))
        return *code;
    // The window's own option is taken out here, so that neither the login
    // start nor the window reads its folder as an argument of theirs.
    const qd::WindowArguments window = qd::windowArguments(argumentsOf(argc, argv));
    const QStringList &arguments = window.arguments;

    // At login (/P /QNM) Quillday mostly quits at once: decide that with the
    // files alone, before the windowing system is loaded or a display is
    // needed. Anything the normal start-up would show or write takes it,
    // also a data folder that cannot be found: the window shows why.
    const auto folder = [&]() -> QString {
        try {
            return qd::dataDirPath(window.dataDir);
        } catch (const QuilldayError &) {
            return {};
        }
    };
    const QString dir = folder();
    const QDateTime startedAt = QDateTime::currentDateTime();
    const qd::DateForms forms = qd::DateForms::fromLocale(QLocale());
    const qd::LoginStartPlan plan =
        qd::planLoginStart(dir, qd::StartOptions::fromArguments(arguments), startedAt, forms);
    using Shows = qd::LoginStartPlan::Shows;
    if (plan.shows == Shows::Nothing)
        return 0;
    if (plan.shows == Shows::Notification) {
        if (const std::optional<int> code = notifyInPlaceOfWindow(plan, dir, startedAt.date(), forms, window))
            return *code;
    } else if (plan.shows == Shows::WindowAndNotification) {
        try {
            qd::notifyBesideWindow(plan.dueTexts, startedAt.date());
        } catch (const QuilldayError &e) {
            // The window shows the day all the same.
            std::fprintf(stderr, "quillday: %s\n", qPrintable(e.text()));
        }
    }

    // Without a display the window's start would abort: say so instead,
    // before any file is made or the windowing system is loaded.
    if (const std::optional<QString> why = qd::whyNoDisplay(arguments)) {
        std::fprintf(stderr, "quillday: no display is available: %s\n", qPrintable(*why));
        return 1;
    }
    // The window gets the program's own arguments, byte for byte, less
    // --data-dir and --sync-file and their files.
    std::vector<char *> windowArgv{argv[0]};
    for (const qsizetype at : window.kept)
        windowArgv.push_back(argv[at + 1]);
    windowArgv.push_back(nullptr);
    const QByteArray dataDirOption = window.dataDir ? QFile::encodeName(*window.dataDir) : QByteArray();
    const QByteArray syncFileOption = window.syncFile ? QFile::encodeName(*window.syncFile) : QByteArray();
    return runWindow(int(windowArgv.size() - 1), windowArgv.data(), window.dataDir ? dataDirOption.constData() : nullptr,
                     window.syncFile ? syncFileOption.constData() : nullptr);
}
