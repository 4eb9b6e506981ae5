// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What other processes do to a file, or to the entries of a folder (inotify):
// for a test that waits until another program opens a file, or checks that
// it left a folder alone. Qt Core only.
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qd::testing {

class FileWatch {
public:
    // events: inotify's IN_OPEN, IN_CREATE, ...
    FileWatch(const QString &path, std::uint32_t events)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), events) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // Whether an event comes within timeoutMs (or has come already).
    bool wait(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        return m_fd >= 0 && ::poll(&p, 1, timeoutMs) == 1;
    }

    // The events that have come, one line each: the entry's name in a
    // watched folder ("" for the watched path itself) and the event.
    QStringList seen()
    {
        QStringList lines;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while (m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                lines << QStringLiteral("%1: %2").arg(name.isEmpty() ? QStringLiteral("(itself)") : name,
                                                      describe(event->mask));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return lines;
    }

private:
    static QString describe(std::uint32_t mask)
    {
        QStringList what;
        if (mask & IN_OPEN)
            what << QStringLiteral("opened");
        if (mask & IN_CREATE)
            what << QStringLiteral("created");
        if (mask & IN_MODIFY)
            what << QStringLiteral("written");
        if (mask & IN_DELETE)
            what << QStringLiteral("removed");
        if (mask & (IN_MOVED_FROM | IN_MOVED_TO))
            what << QStringLiteral("renamed");
        return what.isEmpty() ? QStringLiteral("event %1").arg(mask, 0, 16) : what.join(QLatin1Char(' '));
    }

    int m_fd;
};

} // namespace qd::testing
