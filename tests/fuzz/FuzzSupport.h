// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every fuzz target shares: the input as a file at one reused path in a
// folder of this process, and a check that stops the run so that libFuzzer
// keeps the input.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// A folder of this process under $TMPDIR (the scripts point it at a scratch
// folder they remove afterwards), made on first use.
inline const QString &folder()
{
    static const QString dir = [] {
        const QString base = qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/tmp") : qEnvironmentVariable("TMPDIR");
        const QString path = QStringLiteral("%1/quillday-fuzz-%2").arg(base).arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    return dir;
}

inline QString path(const QString &name) { return folder() + QLatin1Char('/') + name; }

// Writes the bytes to the file at path, replacing it.
inline void putFile(const QString &file, const uint8_t *data, size_t size)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(file));
        std::abort();
    }
}

inline QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", qPrintable(file));
        std::abort();
    }
    return f.readAll();
}

[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", qPrintable(detail));
    std::abort();
}

} // namespace fuzz

// Stops the run when cond is false. The detail (a QString) is only built
// then: building it for every passing check would cost more than the code
// under test.
#define FUZZ_CHECK(cond, what, ...)                                                                                    \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::fuzz::fail(what __VA_OPT__(, ) __VA_ARGS__);                                                             \
    } while (0)

namespace fuzz {

// For failure messages: a text with everything outside printable ASCII as \uXXXX.
inline QString shown(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 32 && c.unicode() < 127)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

inline QString shown(const QStringList &lines)
{
    QStringList parts;
    for (const QString &l : lines)
        parts << QLatin1Char('"') + shown(l) + QLatin1Char('"');
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace fuzz
