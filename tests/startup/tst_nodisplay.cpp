// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a start that needs its window where there is no
// display: no display variable, or one that names a display that cannot be
// opened. It says so in one line and exits 1, having written no file, in
// place of Qt's abort.
#include "DataFiles.h"
#include "Isolation.h"
#include "ShellRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd::testing;

namespace {

using Env = QMap<QString, QString>;

// An X display number that no server serves here: no socket of that name,
// in the file system or among the abstract ones.
QString unservedXDisplay()
{
    QFile sockets("/proc/net/unix");
    const QByteArray listed = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int n = 4711; n < 4811; ++n) {
        const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(n);
        if (!QFile::exists(QString::fromLatin1(name)) && !listed.contains("@" + name + "\n"))
            return QStringLiteral("unix:%1").arg(n); // "unix:": never over TCP
    }
    return {};
}

const QByteArray Line = "quillday: no display is available: ";

} // namespace

class TestNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startNeedingTheWindow_data();
    void startNeedingTheWindow();

private:
    QTemporaryDir m_runtime; // XDG_RUNTIME_DIR: no Wayland socket in it
    QString m_x;
};

void TestNoDisplay::initTestCase()
{
    m_x = unservedXDisplay();
    if (m_x.isEmpty())
        QD_CANNOT_RUN("every X display number tried has a server here");
}

void TestNoDisplay::startNeedingTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Env>("env");
    QTest::addColumn<QStringList>("files"); // the data files there are; none: no data folder
    QTest::addColumn<QByteArray>("why");    // empty: Qt's own words, on one line

    const QStringList all = {"QDMFile.Txt", "QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt"};
    const QByteArray unset = "DISPLAY and WAYLAND_DISPLAY are unset";
    const Env none;
    QTest::newRow("no argument") << QStringList{} << none << all << unset;
    QTest::newRow("an argument that is ignored") << QStringList{"whatever", "-x"} << none << all << unset;
    QTest::newRow("/P /QNM, the preferences missing")
        << QStringList{"/P", "/QNM"} << none << QStringList{"QDMFile.Txt", "QDJFile.Txt", "QDSFile.Txt"} << unset;
    QTest::newRow("/QNM, a message due") << QStringList{"/QNM"} << none << all << unset;
    QTest::newRow("a first start") << QStringList{} << none << QStringList{} << unset;

    const QString x = "<x>", wayland = "quillday-none";
    QTest::newRow("an X display that cannot be opened")
        << QStringList{} << Env{{"DISPLAY", x}} << all << QByteArray("the X display <x> cannot be opened");
    QTest::newRow("only a Wayland display, that cannot be opened")
        << QStringList{"/P", "/QNM"} << Env{{"WAYLAND_DISPLAY", wayland}} << all
        << QByteArray("the Wayland display quillday-none cannot be opened; DISPLAY is unset");
    QTest::newRow("neither display can be opened")
        << QStringList{} << Env{{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland}} << all
        << QByteArray("the Wayland display quillday-none cannot be opened; the X display <x> cannot be opened");
    QTest::newRow("X asked for, DISPLAY unset") << QStringList{} << Env{{"QT_QPA_PLATFORM", "xcb"}} << all
                                                << QByteArray("DISPLAY is unset");
    QTest::newRow("a platform Qt does not have")
        << QStringList{} << Env{{"QT_QPA_PLATFORM", "quillday-none"}} << all << QByteArray();
}

void TestNoDisplay::startNeedingTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(Env, env);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, why);
    QTemporaryDir top, config;
    const QString folder = top.filePath("data");
    const QByteArray due = rec("D", "every day");
    for (const QString &name : files) {
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath(name), name == "QDMFile.Txt" ? due : QByteArray());
    }
    const FolderSnapshot before = FolderSnapshot::take(folder);

    ShellRun run;
    run.dataDir = folder;
    run.configHome = config.path();
    run.adjust = [&](QProcessEnvironment &e) {
        e.insert("XDG_RUNTIME_DIR", m_runtime.path());
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), QString(it.value()).replace("<x>", m_x));
    };
    const ShellResult r = run(arguments);
    QCOMPARE(r.code, 1); // an abort is -2
    QCOMPARE(r.err.count('\n'), 1);
    if (why.isEmpty())
        QVERIFY2(r.err.startsWith(Line), r.err.constData());
    else
        QCOMPARE(r.err, Line + why.replace("<x>", m_x.toLatin1()) + "\n");
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(QFileInfo::exists(folder), !files.isEmpty());
    QCOMPARE(FolderSnapshot::take(folder), before);
    QCOMPARE(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QD_TEST_MAIN(QCoreApplication, TestNoDisplay)
#include "tst_nodisplay.moc"
