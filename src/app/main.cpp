// Quillday: a small desktop reminder. The program itself needs Qt Core only:
// what ends at once (the shell's commands, the login start with nothing to
// show) ends here, the windows are loaded only when one is to show, and the
// notifications only for --notify and --daily.
#include "Autostart.h"
#include "CommandLine.h"
#include "DataDir.h"
#include "DateForms.h"
#include "DisplayCheck.h"
#include "LoginStart.h"
#include "NotifyCommand.h"
#include "Shell.h"
#include "ShellArgs.h"
#include "WindowEntry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cstdio>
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
    if (qd::loginStartEnds(folder(), qd::StartOptions::fromArguments(arguments), QDateTime::currentDateTime(),
                           qd::DateForms::fromLocale(QLocale())))
        return 0;

    // Without a display the window's start would abort: say so instead,
    // before any file is made or the windowing system is loaded.
    if (const std::optional<QString> why = qd::whyNoDisplay(arguments)) {
        std::fprintf(stderr, "quillday: no display is available: %s\n", qPrintable(*why));
        return 1;
    }
    // The window gets the program's own arguments, byte for byte, less
    // --data-dir and its folder.
    std::vector<char *> windowArgv{argv[0]};
    for (const qsizetype at : window.kept)
        windowArgv.push_back(argv[at + 1]);
    windowArgv.push_back(nullptr);
    const QByteArray dataDirOption = window.dataDir ? QFile::encodeName(*window.dataDir) : QByteArray();
    return runWindow(int(windowArgv.size() - 1), windowArgv.data(), window.dataDir ? dataDirOption.constData() : nullptr);
}
