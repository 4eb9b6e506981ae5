// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotifyCommand.h"

#include "Error.h"
#include "NotifyEntry.h"
#include "ProgramModule.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace qd {

namespace {

// Entry is the function pointer type that name is cast to. Nothing checks that the two agree, so
// each call must pair the type and the entry macro that NotifyEntry.h declares for the same
// function.
template <class Entry>
Entry notifyModuleEntry(const char *name)
{
    QByteArray why;
    if (void *entry = programModuleEntry(QUILLDAY_NOTIFY_MODULE, name, why))
        return reinterpret_cast<Entry>(entry);
    throw QuilldayError(QStringLiteral("Cannot load the notifications (%1): %2")
                            .arg(QStringLiteral(QUILLDAY_NOTIFY_MODULE), QString::fromLocal8Bit(why)));
}

} // namespace

namespace {

// Sends the request; when the user takes "Open Quillday", the process
// becomes the window's start.
int sendAndWait(const NotifyRequest &request, const QString &program, const QStringList &windowArguments)
{
    const auto notify = notifyModuleEntry<QuilldayNotify>(QUILLDAY_NOTIFY_ENTRY);
    NotifyOutcome outcome;
    // The module turns a QuilldayError into outcome.error, which is thrown again below. With
    // nothing to send, outcome keeps its defaults and the result is 0.
    notify(request, outcome);
    if (!outcome.error.isEmpty())
        throw QuilldayError(outcome.error);
    // This does not return: the process is replaced, or a QuilldayError is thrown.
    if (outcome.openWindow)
        startWindowInstead(program, windowArguments, outcome.activationToken);
    return 0;
}

} // namespace

int notifyAndWait(const QString &program, const QStringList &texts, QDate date, QDate today,
                  const QStringList &windowArguments)
{
    return sendAndWait({texts, date, today, true, {}}, program, windowArguments);
}

int notifyAtLogin(const QString &program, const QStringList &texts, QDate today, const QStringList &windowArguments,
                  const std::function<void()> &counted)
{
    // The module calls counted after the send and before the wait, so a notification that fails to
    // send is not counted.
    return sendAndWait({texts, today, today, true, counted}, program, windowArguments);
}

void notifyBesideWindow(const QStringList &texts, QDate today)
{
    // With wait false the module returns before it can set openWindow, so the empty program is
    // never started.
    sendAndWait({texts, today, today, false, {}}, QString(), {});
}

int runDaily(const QStringList &arguments, const QString &program, QTextStream &out, QTextStream &err)
{
    const auto daily = notifyModuleEntry<QuilldayDaily>(QUILLDAY_DAILY_ENTRY);
    ModuleCommandOutput output;
    daily(arguments, program, QDateTime::currentDateTime(), output);
    out << output.out;
    err << output.err;
    return output.code;
}

void startWindowInstead(const QString &program, const QStringList &arguments, const QString &activationToken)
{
    // Without a token, values already in the environment stay as they are.
    if (!activationToken.isEmpty()) {
        // Wayland's xdg-activation and X11's startup notification: each
        // platform reads its own and leaves the other alone.
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        qputenv("DESKTOP_STARTUP_ID", activationToken.toUtf8());
    }
    // path and encoded own the bytes argv points to, so they must live until execv.
    const QByteArray path = QFile::encodeName(program);
    QByteArrayList encoded;
    for (const QString &argument : arguments)
        encoded << QFile::encodeName(argument);
    std::vector<char *> argv{const_cast<char *>(path.constData())};
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    // execv finds the end of the list by this null: arguments {"--data-dir", "/x"} give {path,
    // "--data-dir", "/x", nullptr}.
    argv.push_back(nullptr);
    ::execv(path.constData(), argv.data());
    // Reached only when execv failed, since on success it does not return.
    throw QuilldayError(QStringLiteral("Could not start the window (%1): %2")
                            .arg(program, systemText(errno)));
}

} // namespace qd
