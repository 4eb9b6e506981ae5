// SPDX-License-Identifier: GPL-3.0-or-later
#include "DailyUnits.h"

#include "AppId.h"
#include "DataDir.h"
#include "Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qd::notify {

namespace {

// Builds the texts of the two systemd units and reads back what is needed from them; no file is
// opened here. Both texts begin with the mark that isOwnUnit looks for, so units already written
// are no longer recognised if its wording changes. timerText and timerTime are a pair: the pattern
// of the second has to match the OnCalendar line of the first.
bool isPlainPathCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'/' || c == u'.'
        || c == u'_' || c == u'+' || c == u'-';
}

} // namespace

QString dailyTimerName()
{
    return AppId + QStringLiteral("-daily.timer");
}

QString dailyServiceName()
{
    return AppId + QStringLiteral("-daily.service");
}

QString userUnitFolder()
{
    return configHomePath() + QStringLiteral("/systemd/user");
}

QByteArray ownUnitMark()
{
    return "# Written by quillday --daily, which replaces or removes this file: "
           "delete this line to keep changes of your own.";
}

bool isOwnUnit(const QByteArray &unit)
{
    const qsizetype end = unit.indexOf('\n');
    // The mark has to be the whole first line, ended by a line end: text after it on that line, or
    // a unit without a line end, makes the unit not ours.
    return end >= 0 && unit.left(end) == ownUnitMark();
}

QString execStartValue(const QString &program)
{
    // A relative path is resolved against the current folder first, so the check and the quoting
    // below see the path as it will be written.
    const QString path = QFileInfo(program).absoluteFilePath();
    // systemd starts no program by such a path, however it is written.
    if (std::any_of(path.begin(), path.end(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\'' || c == u'\\';
        }))
        throw QuilldayError(QStringLiteral("systemd cannot start a program whose path holds quotes, backslashes or "
                                           "control characters: %1")
                                .arg(QDir::toNativeSeparators(path)));
    // The quotes close before --notify is added, so a blank in the path splits nothing: /opt/my
    // apps/q gives "/opt/my apps/q" --notify. A % also brings quotes, as it is not a plain
    // character.
    QString word = std::all_of(path.begin(), path.end(), isPlainPathCharacter) ? path : u'"' + path + u'"';
    // Specifiers are read in the whole line; the program's path takes no
    // variables, so a $ stays as it is.
    word.replace(u'%', QStringLiteral("%%"));
    return word + QStringLiteral(" --notify");
}

QByteArray timerText(QTime at)
{
    const QByteArray time = at.toString(QStringLiteral("HH:mm")).toLatin1();
    QByteArray text = ownUnitMark() + '\n';
    text += "[Unit]\n";
    text += "Description=Quillday's daily reminder at " + time + "\n";
    text += "\n[Timer]\n";
    text += "OnCalendar=*-*-* " + time + ":00\n";
    text += "# A time missed while the computer slept or was off fires at wake-up.\n";
    text += "Persistent=true\n";
    text += "\n[Install]\n";
    text += "WantedBy=timers.target\n";
    return text;
}

QByteArray serviceText(const QString &program)
{
    QByteArray text = ownUnitMark() + '\n';
    text += "[Unit]\n";
    text += "Description=Quillday's daily reminder: the day's messages as a desktop notification\n";
    text += "\n[Service]\n";
    // Running while the notification can still open the window.
    text += "Type=exec\n";
    text += "ExecStart=" + execStartValue(program).toUtf8() + '\n';
    return text;
}

std::optional<QTime> parseTimeOfDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    // The pattern limits only the digits: 24:00 and 12:75 match it and are turned away here.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

std::optional<QTime> timerTime(const QByteArray &timer)
{
    // With the multiline option ^ and $ match at each line, so the line is found inside the whole
    // unit. A schedule of another shape, such as one for weekdays only, gives nothing.
    static const QRegularExpression line(QStringLiteral("^OnCalendar=\\*-\\*-\\* ([0-9]{2}:[0-9]{2}):00$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(timer));
    return m.hasMatch() ? parseTimeOfDay(m.captured(1)) : std::nullopt;
}

} // namespace qd::notify
