// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a running process has loaded and was started with, read from
// /proc/<pid>: the program, its libraries, its modules; its arguments and
// environment. Qt Core only.
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

namespace qd::testing {

// The files a process has mapped: the program, its libraries, its modules.
inline QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(5).startsWith('/') && !files.contains(QString::fromUtf8(fields.at(5))))
            files << QString::fromUtf8(fields.at(5));
    }
    return files;
}

// What a process was started with: its arguments or its environment.
inline QList<QByteArray> procList(qint64 pid, const char *what)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(what)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> items = f.readAll().split('\0');
    if (!items.isEmpty() && items.constLast().isEmpty())
        items.removeLast();
    return items;
}

// The libraries of the window: none of them may be loaded while the
// program only waits on its notification.
inline QStringList windowLibraries(const QStringList &mapped)
{
    QStringList found;
    for (const QString &file : mapped) {
        const QString name = QFileInfo(file).fileName();
        if (name.startsWith(QLatin1StringView("libquillday-window")) || name.startsWith(QLatin1StringView("libQt6Gui"))
            || name.startsWith(QLatin1StringView("libQt6Widgets")))
            found << file;
    }
    return found;
}

} // namespace qd::testing
