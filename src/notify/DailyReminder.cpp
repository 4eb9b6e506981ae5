// SPDX-License-Identifier: GPL-3.0-or-later
#include "DailyReminder.h"

#include "Convert.h"
#include "DailyUnits.h"
#include "Error.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::notify {

namespace {

// The result code for work that could not be done in full, which includes an "off" that had to
// leave a foreign unit in place. A wrong command line gets the other code, so a caller can tell
// the two apart.
constexpr int Failed = 1;
constexpr int UsageError = 2;

// No unit a person wrote comes near this; a larger file is not the program's.
constexpr qint64 MaxUnitSize = 64 * 1024;

// Ends the message of each refused command line; when no argument was given it is the whole
// message.
const QString Usage = QStringLiteral("Usage: quillday --daily HH:MM|off|status\n");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Decides what the commands may touch: a Missing unit may be written, an Own one rewritten or
// removed, and a Foreign one is neither. One Foreign unit is enough to stop turnDailyOn before it
// writes anything.
enum class UnitState { Missing, Own, Foreign };

// The bytes stay empty unless the file was really read, so a missing unit differs from any text
// that turnDailyOn wants to write. The reason in why is filled in for Foreign units alone.
struct UnitFile {
    QString path;
    UnitState state = UnitState::Missing;
    QByteArray bytes;
    QString why; // why a unit is not the program's
};

// The unit at path as it stands. A link, anything but a regular file, or a
// file without the mark is the user's own, and is never opened in a way
// that could wait (a FIFO) or follow a link.
UnitFile readUnit(const QString &path)
{
    UnitFile unit;
    unit.path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        // ENOTDIR means that a part of the path is not a folder, so no unit can be there either.
        // Other errors, such as a denied access, are thrown: taking them for Missing would report
        // a reminder as off when its state is unknown.
        if (errno == ENOENT || errno == ENOTDIR)
            return unit;
        throw QuilldayError(QStringLiteral("Could not read %1: %2").arg(shown(path), systemText(errno)));
    }
    unit.state = UnitState::Foreign;
    if (S_ISLNK(st.st_mode)) {
        unit.why = QStringLiteral("it is a symbolic link");
        return unit;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > MaxUnitSize) {
        unit.why = S_ISREG(st.st_mode) ? QStringLiteral("it is too large") : QStringLiteral("it is not a regular file");
        return unit;
    }
    // The file may have been replaced since lstat looked at it. O_NOFOLLOW makes the open fail on
    // a link that took its place, and O_NONBLOCK keeps a FIFO from holding up the program.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // Kept before the close below, which may change errno.
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        throw QuilldayError(QStringLiteral("Could not read %1: %2").arg(shown(path), systemText(err)));
    }
    // The read has its own limit because the file may have grown since lstat gave its size.
    unit.bytes = file.read(MaxUnitSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw QuilldayError(QStringLiteral("Could not read %1: %2").arg(shown(path), file.errorString()));
    if (isOwnUnit(unit.bytes))
        unit.state = UnitState::Own;
    else
        unit.why = QStringLiteral("its first line is not the mark Quillday writes");
    return unit;
}

QString leftAlone(const UnitFile &unit)
{
    return QStringLiteral("quillday: Left %1 as it is: it is not a unit Quillday wrote (%2).\n").arg(shown(unit.path), unit.why);
}

// The folders of path that are missing, made the way the XDG base directory
// rules ask for them (mode 0700).
void makeFolders(const QString &folder)
{
    // Walks up from the folder to the first one that exists and puts each missing one in front, so
    // parents are made before their children. With a/b/c where only a exists, the list becomes
    // a/b, a/b/c. The break ends the walk at a folder that is its own parent, such as the root.
    QStringList missing;
    for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir); dir = QFileInfo(dir).path()) {
        missing.prepend(dir);
        if (QFileInfo(dir).path() == dir)
            break;
    }
    for (const QString &dir : missing) {
        // A failed mkdir is accepted when the folder is there by now, for example because another
        // process made it in the meantime.
        if (!QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(dir).isDir())
            throw QuilldayError(QStringLiteral("Could not create the folder %1").arg(shown(dir)));
    }
}

void removeFile(const QString &path)
{
    // A file already gone counts as removed. unlink takes away a link itself and not the file it
    // points to, which turnDailyOff needs for the link of the enabled timer.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw QuilldayError(QStringLiteral("Could not remove %1: %2").arg(shown(path), systemText(errno)));
}

// systemctl's own words for a failure, on one line.
QString whyFailed(const CommandResult &result)
{
    // Trimmed before the line breaks are replaced, so the newline at the end does not become a
    // stray "; ". Two lines "a" and "b" give "a; b", and an empty error text with exit code 1
    // gives "exit status 1".
    QString why = result.error.trimmed();
    if (why.isEmpty())
        why = QStringLiteral("exit status %1").arg(result.exitCode);
    return why.replace(u'\n', QStringLiteral("; "));
}

bool succeeded(const CommandResult &result)
{
    // The exit code says something only about a command that was started, so both are checked.
    return result.started && result.exitCode == 0;
}

// The user manager's answer to a harmless question: whether one runs.
CommandResult askManager(const DailySetup &setup)
{
    // Callers read three answers from this: not started means systemctl itself could not be run, a
    // non-zero exit code is taken as no running manager, and zero means that one answers.
    return setup.systemctl({QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--property=Version")});
}

QString wantsLink(const DailySetup &setup)
{
    // Where systemctl enable puts its link for a timer wanted by timers.target. The code looks at
    // it directly when no manager can be asked.
    return setup.unitFolder + QStringLiteral("/timers.target.wants/") + dailyTimerName();
}

QString onLine(QTime at)
{
    return QStringLiteral("The daily reminder is on: each day at %1.\n").arg(at.toString(QStringLiteral("HH:mm")));
}

const QString OffLine = QStringLiteral("The daily reminder is off.\n");

QString startCommand()
{
    return QStringLiteral("systemctl --user enable --now ") + dailyTimerName();
}

// The properties a "systemctl show" printed, one "Key=Value" a line.
QString property(const QString &shown, QStringView key)
{
    for (const QString &line : shown.split(u'\n')) {
        // The "=" must follow the key at once, so "ActiveState" does not match a longer name that
        // begins the same way. A missing key and an empty value both give an empty string.
        if (line.startsWith(key) && line.mid(key.size()).startsWith(u'='))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

} // namespace

// The next time the clock shows at, strictly after now. With at 08:00, a now of 07:59 gives today,
// while 08:00:00 sharp gives tomorrow. The day is added as a calendar day and the time set again,
// so the clock time holds across a daylight saving change. The C locale keeps the day names
// English whatever the user's language.
QString nextRunText(QTime at, const QDateTime &now)
{
    QDateTime next = now;
    next.setTime(at);
    if (next <= now) {
        next = now.addDays(1);
        next.setTime(at);
    }
    return QLocale::c().toString(next, QStringLiteral("ddd yyyy-MM-dd HH:mm:ss t"));
}

CommandOutput turnDailyOn(QTime at, const DailySetup &setup)
{
    // Both units are read before anything is written, so a foreign one stops the command with the
    // disk unchanged, and one run names both if both are foreign.
    const UnitFile timer = readUnit(setup.unitFolder + u'/' + dailyTimerName());
    const UnitFile service = readUnit(setup.unitFolder + u'/' + dailyServiceName());
    CommandOutput output;
    int foreign = 0;
    for (const UnitFile &unit : {service, timer}) {
        if (unit.state == UnitState::Foreign) {
            output.err += leftAlone(unit);
            ++foreign;
        }
    }
    if (foreign > 0) {
        output.code = Failed;
        output.err += QStringLiteral("quillday: Remove or rename %1 to set the daily reminder.\n")
                          .arg(foreign == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        return output;
    }

    // Built before the folders are made, so an exception from it leaves nothing behind.
    const QByteArray serviceBytes = serviceText(setup.program);
    makeFolders(setup.unitFolder);
    // The service first: the timer names it.
    if (service.bytes != serviceBytes)
        saveFile(service.path, serviceBytes);
    // A unit that already holds the wanted text is not written again. Repeating the command with
    // the same time therefore only goes through the systemctl steps once more.
    const QByteArray timerBytes = timerText(at);
    if (timer.bytes != timerBytes)
        saveFile(timer.path, timerBytes);

    const CommandResult manager = askManager(setup);
    if (!manager.started) {
        output.code = Failed;
        output.err = QStringLiteral("quillday: The units are written in %1, but systemctl could not be run (%2): "
                                    "the daily reminder needs systemd's user manager.\n")
                         .arg(shown(setup.unitFolder), manager.error);
        return output;
    }
    if (succeeded(manager)) {
        // The manager works from the units it has loaded, so it must read the folder again before
        // it can enable the new text. If the reload fails, enable is not tried and the reload's
        // result stands in for it, which makes the message below give the reload's error.
        const CommandResult reload = setup.systemctl({QStringLiteral("--user"), QStringLiteral("daemon-reload")});
        const CommandResult enable = succeeded(reload) ? setup.systemctl({QStringLiteral("--user"), QStringLiteral("enable"),
                                                                          QStringLiteral("--now"), dailyTimerName()})
                                                       : reload;
        if (!succeeded(enable)) {
            output.code = Failed;
            output.err = QStringLiteral("quillday: The units are written in %1, but the user manager did not start the "
                                        "timer (%2); try: %3\n")
                             .arg(shown(setup.unitFolder), whyFailed(enable), startCommand());
            return output;
        }
        output.out = onLine(at);
        return output;
    }
    // Enabled in the folder alone, the timer starts with the user manager.
    output.out = onLine(at);
    // Without --now, as there is no manager that could start the timer. Whether this works decides
    // only which note goes to err; the line in out is already set.
    const CommandResult enable = setup.systemctl({QStringLiteral("--user"), QStringLiteral("enable"), dailyTimerName()});
    if (succeeded(enable)) {
        output.err = QStringLiteral("quillday: No systemd user manager runs now (%1): the reminder starts with it, "
                                    "at your next login.\n")
                         .arg(whyFailed(manager));
    } else {
        output.err = QStringLiteral("quillday: No systemd user manager runs now (%1), and the timer could not be "
                                    "enabled (%2): once one runs, start the reminder with: %3\n")
                         .arg(whyFailed(manager), whyFailed(enable), startCommand());
    }
    return output;
}

CommandOutput turnDailyOff(const DailySetup &setup)
{
    const UnitFile timer = readUnit(setup.unitFolder + u'/' + dailyTimerName());
    const UnitFile service = readUnit(setup.unitFolder + u'/' + dailyServiceName());
    CommandOutput output;
    if (timer.state == UnitState::Own) {
        // The timer is disabled while its unit file still exists, because systemctl reads from
        // that file which links to remove. If a running manager refuses, the command stops here
        // with both units kept, so no running timer loses its files.
        const QStringList disable = {QStringLiteral("--user"), QStringLiteral("disable"), dailyTimerName()};
        const bool managerRuns = succeeded(askManager(setup));
        // A running timer is stopped too; without a manager only its link goes.
        if (!succeeded(setup.systemctl(managerRuns ? disable + QStringList{QStringLiteral("--now")} : disable))
            && managerRuns) {
            output.code = Failed;
            output.err = QStringLiteral("quillday: The user manager did not stop the timer %1; the units in %2 "
                                        "are kept.\n")
                             .arg(dailyTimerName(), shown(setup.unitFolder));
            return output;
        }
        // Where systemctl could not, the link is removed here, when it is one
        // to this timer.
        const QFileInfo link(wantsLink(setup));
        // isSymLink() also holds for a link whose target is gone. Only the last part of the target
        // is compared, so a link that leads to another unit stays.
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).fileName() == dailyTimerName())
            removeFile(link.filePath());
        removeFile(timer.path);
        if (service.state == UnitState::Own)
            removeFile(service.path);
        // Lets the manager forget the removed units. The files are gone by then, so the result is
        // not looked at.
        if (managerRuns)
            setup.systemctl({QStringLiteral("--user"), QStringLiteral("daemon-reload")});
    } else if (service.state == UnitState::Own) {
        // A service without a timer of the program's own, for instance when the user has put
        // another timer in its place. The foreign timer is then reported below.
        removeFile(service.path);
    }
    for (const UnitFile &unit : {service, timer}) {
        if (unit.state == UnitState::Foreign)
            output.err += leftAlone(unit);
    }
    // Each text in err at this point comes from a foreign unit left in place. The reminder is
    // reported as off in that case too, but with the code Failed.
    output.code = output.err.isEmpty() ? 0 : Failed;
    output.out = OffLine;
    return output;
}

CommandOutput dailyStatus(const DailySetup &setup)
{
    const UnitFile timer = readUnit(setup.unitFolder + u'/' + dailyTimerName());
    CommandOutput output;
    // A missing timer and a foreign one both count as off, since neither was set by this command;
    // the foreign one gets a line more to explain why it is there.
    if (timer.state != UnitState::Own) {
        output.out = OffLine;
        if (timer.state == UnitState::Foreign)
            output.out += QStringLiteral("%1 is a unit of your own, which --daily leaves as it is.\n").arg(shown(timer.path));
        return output;
    }
    // The time is read back from the unit itself, so an edit made there by hand shows in the
    // status. A unit that keeps the mark but has no readable time ends in the error below.
    const std::optional<QTime> at = timerTime(timer.bytes);
    if (!at) {
        output.code = Failed;
        output.err = QStringLiteral("quillday: %1 names no time of day; quillday --daily HH:MM writes it again.\n").arg(shown(timer.path));
        return output;
    }
    output.out = onLine(*at);
    if (succeeded(askManager(setup))) {
        const CommandResult shownTimer = setup.systemctl({QStringLiteral("--user"), QStringLiteral("show"),
                                                          QStringLiteral("--property=ActiveState"),
                                                          QStringLiteral("--property=NextElapseUSecRealtime"), dailyTimerName()});
        const QString next = property(shownTimer.output, u"NextElapseUSecRealtime");
        // All three must hold: an inactive timer may still answer the query with success, and an
        // active one may have no next run to name.
        if (succeeded(shownTimer) && property(shownTimer.output, u"ActiveState") == u"active" && !next.isEmpty())
            output.out += QStringLiteral("Next: %1\n").arg(next);
        else
            output.out += QStringLiteral("Its timer is not running; start it with: %1\n").arg(startCommand());
        return output;
    }
    // With no manager to ask, the link shows whether the timer is enabled, and the next run is
    // worked out here from the unit's time and setup.now.
    if (QFileInfo(wantsLink(setup)).isSymLink())
        output.out += QStringLiteral("Next: %1 (no systemd user manager runs now: the timer starts with it, at the "
                                     "next login)\n")
                          .arg(nextRunText(*at, setup.now));
    else
        output.out += QStringLiteral("Its timer is not enabled; once systemd's user manager runs, start it with: %1\n")
                          .arg(startCommand());
    return output;
}

namespace {

// What the command line asks for; a usage error when it is wrong.
struct DailyRequest {
    // Status is the starting value, so parseRequest has no branch that sets it. The time at is
    // meaningful for On alone, and when usageError is set neither field counts.
    enum class Kind { On, Off, Status } kind = Kind::Status;
    QTime at;
    std::optional<CommandOutput> usageError;
};

DailyRequest parseRequest(const QStringList &arguments)
{
    DailyRequest request;
    const auto refuse = [&](const QString &why) {
        request.usageError = CommandOutput{UsageError, QString(), why + Usage};
        return request;
    };
    if (arguments.isEmpty())
        return refuse(QString());
    if (arguments.size() > 1)
        return refuse(QStringLiteral("quillday: --daily takes one of HH:MM, off, status, not also \"%1\"\n").arg(arguments.at(1)));
    const QString word = arguments.constFirst();
    const QString command = asciiUpper(word);
    // The time is tried first, on the word as typed; off and status are compared in upper case, so
    // "Off" works as well. "status" passes through all the branches and leaves the default kind.
    if (const std::optional<QTime> at = parseTimeOfDay(word)) {
        request.kind = DailyRequest::Kind::On;
        request.at = *at;
    } else if (command == u"OFF") {
        request.kind = DailyRequest::Kind::Off;
    } else if (command != u"STATUS") {
        return refuse(QStringLiteral("quillday: --daily takes a time of day as HH:MM (00:00 to 23:59), off or status, "
                                     "not \"%1\"\n")
                          .arg(word));
    }
    return request;
}

CommandOutput failure(const QuilldayError &e)
{
    return CommandOutput{Failed, QString(), QStringLiteral("quillday: %1\n").arg(e.text())};
}

} // namespace

CommandOutput runDailyCommand(const QStringList &arguments, const DailySetup &setup)
{
    // Parsed here as well as in the overload below, because this one can be called directly with a
    // setup of the caller's own. Only a QuilldayError is turned into output; other exceptions go
    // on to the caller.
    const DailyRequest request = parseRequest(arguments);
    if (request.usageError)
        return *request.usageError;
    try {
        switch (request.kind) {
        case DailyRequest::Kind::On: return turnDailyOn(request.at, setup);
        case DailyRequest::Kind::Off: return turnDailyOff(setup);
        case DailyRequest::Kind::Status: return dailyStatus(setup);
        }
    } catch (const QuilldayError &e) {
        return failure(e);
    }
    return CommandOutput{};
}

// Empty when the timer is missing, foreign or without a readable time. Unlike runDailyCommand it
// does not catch the QuilldayError of a unit that cannot be read, so the caller has to.
std::optional<QTime> dailyReminderTime(const QString &unitFolder)
{
    const UnitFile timer = readUnit(unitFolder + u'/' + dailyTimerName());
    if (timer.state != UnitState::Own)
        return std::nullopt;
    return timerTime(timer.bytes);
}

CommandOutput runDailyCommand(const QStringList &arguments, const QString &program, const QDateTime &now)
{
    // The command line is checked first: a usage error stays one without a home.
    if (const DailyRequest request = parseRequest(arguments); request.usageError)
        return *request.usageError;
    // Fills in the real environment, the user's unit folder and the real systemctl, and hands over
    // to the overload above. Finding the folder may throw, and that becomes an ordinary failure
    // output.
    DailySetup setup;
    setup.program = program;
    setup.now = now;
    setup.systemctl = runSystemctl;
    try {
        setup.unitFolder = userUnitFolder();
    } catch (const QuilldayError &e) {
        return failure(e);
    }
    return runDailyCommand(arguments, setup);
}

} // namespace qd::notify
