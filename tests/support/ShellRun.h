// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running the real program in a test, as the shell or the login would: a data
// folder and settings of its own, no display, a chosen locale; message files
// written as bytes. The test defines QUILLDAY_BINARY.
#include "DataFiles.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>

namespace qd::testing {

struct ShellResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
    QByteArray errLine() const { return err.left(err.indexOf('\n')); }
};

// One message record: kind and parameter, the separator byte, the text;
// all of it in the file's character set (Windows-1252).
inline QByteArray record(const QByteArray &rule, const QByteArray &text) { return rule + Sep + text; }

// The message file of the folder, made if need be, with these records.
inline void writeMessages(const QString &dir, const QList<QByteArray> &records)
{
    QDir().mkpath(dir);
    writeFile(QDir(dir).filePath("QDMFile.Txt"), linesOf(records));
}

// One run of the program under way; finish() waits for its end and gives
// what it did. Several can run at once.
struct ShellProcess {
    std::unique_ptr<QProcess> process; // null: it did not start, for the reason in failure
    QByteArray failure;

    ShellResult finish()
    {
        ShellResult r;
        if (!process) {
            r.err = failure;
            return r;
        }
        // A command that opened a window instead would never end by itself.
        if (!process->waitForFinished(patience(std::chrono::minutes(1)))) {
            process->kill();
            process->waitForFinished();
            r.err = "did not end in " + QByteArray::number(patience(std::chrono::minutes(1)) / 1000) + " s";
            return r;
        }
        r.out = process->readAllStandardOutput();
        r.err = process->readAllStandardError();
        r.code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
        return r;
    }
};

struct ShellRun {
    QString configHome;               // XDG_CONFIG_HOME: never the user's own
    QString dataDir;                  // QUILLDAY_DATA_DIR; empty: unset
    QString locale = "C.UTF-8";       // LC_ALL
    QString workDir;                  // the working folder; empty: the system's temporary folder
    std::function<void(QProcessEnvironment &)> adjust;
    QStringList prefix;               // a command to run the program under

    // The usual run of a test: its settings, data and working folders are
    // "config", "data" and "work" in the test's own folder.
    static ShellRun inFolder(const QString &folder, const QString &locale = QStringLiteral("C.UTF-8"))
    {
        const QDir dir(folder);
        ShellRun run;
        run.configHome = dir.filePath(QStringLiteral("config"));
        run.dataDir = dir.filePath(QStringLiteral("data"));
        run.workDir = dir.filePath(QStringLiteral("work"));
        run.locale = locale;
        return run;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display of any kind: the commands must not need one.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG", "LANGUAGE", "LC_TIME"})
            env.remove(name);
        env.insert("LC_ALL", locale);
        env.insert("XDG_CONFIG_HOME", configHome);
        env.remove("QUILLDAY_DATA_DIR");
        if (!dataDir.isEmpty())
            env.insert("QUILLDAY_DATA_DIR", dataDir);
        if (adjust)
            adjust(env);
        return env;
    }

    ShellProcess start(const QStringList &arguments) const
    {
        ShellProcess run;
        if (configHome.isEmpty()) {
            run.failure = "no XDG_CONFIG_HOME of the test's own";
            return run;
        }
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(workDir.isEmpty() ? QDir::tempPath() : workDir);
        const QStringList command = prefix + QStringList{QStringLiteral(QUILLDAY_BINARY)} + arguments;
        p->start(command.first(), command.mid(1));
        if (!p->waitForStarted(patience(std::chrono::seconds(30)))) {
            run.failure = "did not start: " + p->errorString().toUtf8();
            return run;
        }
        p->closeWriteChannel();
        run.process = std::move(p);
        return run;
    }

    ShellResult operator()(const QStringList &arguments) const { return start(arguments).finish(); }
};

// What every case of a shell test starts with, taken as a base beside
// QObject: startCase() in init() makes a folder of the case's own with the
// subfolders named ("data" only where the case needs it there before the
// program runs), and shell() is the usual run in it.
class ShellCase {
protected:
    bool startCase(std::initializer_list<const char *> folders = {"config", "work"})
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        if (!m_tmp->isValid())
            return false;
        for (const char *folder : folders) {
            if (!QDir(m_tmp->path()).mkpath(QString::fromLatin1(folder)))
                return false;
        }
        return true;
    }
    QString dataDir() const { return m_tmp->filePath(QStringLiteral("data")); }
    QString messageFile() const { return QDir(dataDir()).filePath(QStringLiteral("QDMFile.Txt")); }
    ShellRun shell(const QString &locale = QStringLiteral("C.UTF-8")) const
    {
        return ShellRun::inFolder(m_tmp->path(), locale);
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

} // namespace qd::testing
