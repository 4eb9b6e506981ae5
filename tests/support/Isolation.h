// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For the fault tests: running a test function again as another user or in a
// private mount namespace, a small disk of its own, and snapshots of a data
// folder. A case that cannot be arranged here ends with QD_CANNOT_RUN
// (TestMain.h), so CTest lists it as not run instead of passed. Qt Core only.
#include "TestMain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::testing {

// Set in a copy of a test started under another user or namespace.
inline const char *childMarker() { return "QUILLDAY_TEST_CHILD"; }
inline bool isChild() { return qEnvironmentVariableIsSet(childMarker()); }

inline bool isRoot() { return ::geteuid() == 0; }

// Private mounts for this test only: as root a new mount namespace, as a
// normal user a user namespace as well.
inline QStringList privateMountPrefix()
{
    return isRoot() ? QStringList{"unshare", "-m", "--propagation", "private"}
                    : QStringList{"unshare", "-Urm", "--propagation", "private"};
}

// A normal user without any groups (root ignores permissions).
inline QStringList normalUserPrefix()
{
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

enum class Child { Unavailable, Skipped, Passed, Failed };

// Runs one test function (with its data tag, "fn:tag") of this program again
// under a command prefix and reports how it went.
inline Child runChild(const QStringList &prefix, const QString &function, QByteArray &output,
                      const QProcessEnvironment &extra = {})
{
    if (isChild() || prefix.isEmpty() || QStandardPaths::findExecutable(prefix.first()).isEmpty()) {
        output = "the command " + prefix.value(0).toLocal8Bit() + " is not there";
        return Child::Unavailable;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMarker()), QStringLiteral("1"));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(prefix.first(), prefix.mid(1) + QStringList{QCoreApplication::applicationFilePath(), function});
    if (!child.waitForStarted(patience(std::chrono::seconds(30))) || !child.waitForFinished(patience(std::chrono::minutes(4)))) {
        child.kill();
        child.waitForFinished();
        output = "the child did not start or did not end: " + child.readAll();
        return Child::Failed;
    }
    output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == CannotRunExitCode)
        return Child::Skipped;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // The prefix itself could not set things up (no user namespaces, no
        // right to change user): the case cannot run here.
        if (output.startsWith(prefix.first().toLocal8Bit() + ":"))
            return Child::Unavailable;
        return Child::Failed;
    }
    return output.contains("SKIP   :") ? Child::Skipped : Child::Passed;
}

// A small tmpfs of its own. Mount it only in a private mount namespace (see
// RUN_IN_CHILD), so that nothing outlives the test even if it dies.
class SmallDisk {
public:
    explicit SmallDisk(int kib = 64) : m_options(QStringLiteral("size=%1k").arg(kib).toLatin1())
    {
        if (m_dir.isValid() && ::mount("tmpfs", path8().constData(), "tmpfs", 0, m_options.constData()) == 0)
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(path8().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return QDir(path()).filePath(name); }
    bool makeReadOnly() { return remount(MS_RDONLY); }
    bool makeWritable() { return remount(0); }
    // Fills the disk to its last block with a file of its own.
    bool fill(const QString &name = QStringLiteral("filler"))
    {
        QFile f(filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'F');
        while (f.write(block) == block.size() && f.flush()) {
        }
        f.close();
        return true;
    }
    // Frees the space taken by fill().
    bool free(const QString &name = QStringLiteral("filler")) { return QFile::remove(filePath(name)); }

private:
    QByteArray path8() const { return QFile::encodeName(m_dir.path()); }
    bool remount(unsigned long flags)
    {
        return ::mount("tmpfs", path8().constData(), "tmpfs", MS_REMOUNT | flags, m_options.constData()) == 0;
    }

    QTemporaryDir m_dir;
    QByteArray m_options;
    bool m_mounted = false;
};

// The sha256 of every file in a folder, hidden ones included. Anything but
// a regular file (a FIFO, a device, a link to one) is never opened, which
// could wait for ever or never end: its kind and a link's target stand for it.
class FolderSnapshot {
public:
    static FolderSnapshot take(const QString &folder)
    {
        FolderSnapshot s;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString path = dir.filePath(name);
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                const QFileInfo info(path);
                s.m_files.insert(name, "<mode " + QByteArray::number(uint(st.st_mode), 8)
                                           + (info.isSymLink() ? " link to " + QFile::encodeName(info.symLinkTarget()) : "")
                                           + ">");
                continue;
            }
            QFile f(path);
            s.m_files.insert(name, f.open(QIODevice::ReadOnly)
                                       ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                       : QByteArray("<unreadable>"));
        }
        return s;
    }
    QByteArray hash(const QString &name) const { return m_files.value(name); }
    QStringList names() const { return m_files.keys(); }
    bool operator==(const FolderSnapshot &other) const { return m_files == other.m_files; }
    bool operator!=(const FolderSnapshot &other) const { return !(*this == other); }
    // What differs from an earlier snapshot, for a failure message.
    QString differencesFrom(const FolderSnapshot &before) const
    {
        QStringList lines;
        QStringList all = names() + before.names();
        all.removeDuplicates();
        all.sort();
        for (const QString &name : all) {
            if (!before.m_files.contains(name))
                lines << name + QStringLiteral(" appeared");
            else if (!m_files.contains(name))
                lines << name + QStringLiteral(" vanished");
            else if (m_files.value(name) != before.m_files.value(name))
                lines << name + QStringLiteral(" changed");
        }
        return lines.join(QStringLiteral(", "));
    }

private:
    QMap<QString, QByteArray> m_files;
};

} // namespace qd::testing

// In the parent, runs the current case again under prefix and returns its
// outcome; in the child it does nothing and the case goes on.
#define RUN_IN_CHILD(prefix)                                                                       \
    do {                                                                                           \
        if (!qd::testing::isChild()) {                                                             \
            QString qd_fn_ = QString::fromLatin1(QTest::currentTestFunction());                    \
            if (QTest::currentDataTag())                                                           \
                qd_fn_ += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());           \
            QByteArray qd_out_;                                                                    \
            switch (qd::testing::runChild(prefix, qd_fn_, qd_out_)) {                              \
            case qd::testing::Child::Unavailable: QD_CANNOT_RUN("cannot be arranged here: " + qd_out_); \
            case qd::testing::Child::Skipped: QD_CANNOT_RUN(qd_out_);                              \
            case qd::testing::Child::Failed: QFAIL(qd_out_.constData());                           \
            case qd::testing::Child::Passed: return;                                               \
            }                                                                                      \
        }                                                                                          \
    } while (false)
