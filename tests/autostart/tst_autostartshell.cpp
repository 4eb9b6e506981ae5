// "--autostart on|off|status" as a user runs it: the real program on a
// temporary XDG_CONFIG_HOME. No home folder is a clear refusal; the words
// in any letter case.
#include "AppId.h"
#include "DataFiles.h"
#include "Isolation.h"
#include "ShellRun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

class TestAutostartShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void noHomeFolder_data();
    void noHomeFolder();
    void configHomeWithoutHome();
    void wordsInAnyLetterCase();

private:
    QString config() const { return m_tmp->filePath(QStringLiteral("config")); }
    QString folder() const { return config() + QStringLiteral("/autostart"); }
    QString entry() const { return folder() + u'/' + AppId + QStringLiteral(".desktop"); }
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = config();
        run.dataDir = m_tmp->filePath(QStringLiteral("data"));
        const QString home = m_tmp->filePath(QStringLiteral("home"));
        run.adjust = [home](QProcessEnvironment &env) { env.insert(QStringLiteral("HOME"), home); };
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestAutostartShell::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

void TestAutostartShell::noHomeFolder_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("home"); // "<unset>" to unset it
    for (const char *word : {"on", "off", "status"}) {
        QTest::addRow("%s, HOME unset", word) << QString::fromLatin1(word) << QStringLiteral("<unset>");
        QTest::addRow("%s, HOME empty", word) << QString::fromLatin1(word) << QString();
        QTest::addRow("%s, HOME relative", word) << QString::fromLatin1(word) << QStringLiteral("home");
    }
}

void TestAutostartShell::noHomeFolder()
{
    QFETCH(QString, word);
    QFETCH(QString, home);
    ShellRun run = shell();
    run.workDir = QStringLiteral("/");
    run.adjust = [home](QProcessEnvironment &env) {
        env.remove(QStringLiteral("HOME"));
        if (home != u"<unset>")
            env.insert(QStringLiteral("HOME"), home);
        // A relative XDG_CONFIG_HOME is ignored as well.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("config"));
    };
    // As a normal user, so that a program that still took "/" for the home
    // folder could not write there.
    if (isRoot())
        run.prefix = normalUserPrefix();
    if (!run.prefix.isEmpty() && QStandardPaths::findExecutable(run.prefix.first()).isEmpty())
        QD_CANNOT_RUN("setpriv is not installed");
    const bool hadRootConfig = QFileInfo::exists(QStringLiteral("/.config"));

    const ShellResult r = run({"--autostart", word});
    QCOMPARE(QString::fromLocal8Bit(r.err),
             QStringLiteral("quillday: No home folder is known: HOME is not set to an absolute path, and "
                            "XDG_CONFIG_HOME is not one either\n"));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.code, 1);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.config")), hadRootConfig);
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("config/autostart/") + AppId + ".desktop")));
}

void TestAutostartShell::configHomeWithoutHome()
{
    ShellRun run = shell();
    run.adjust = [](QProcessEnvironment &env) { env.remove(QStringLiteral("HOME")); };
    ShellResult r = run({"--autostart", "on"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(QFileInfo(entry()).isFile());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
}

void TestAutostartShell::wordsInAnyLetterCase()
{
    const ShellRun run = shell();
    ShellResult r = run({"--autostart", "ON"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(QFileInfo(entry()).isFile());
    r = run({"--autostart", "STATUS"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("on\n"));
    r = run({"--autostart=Off"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(!QFileInfo::exists(entry()));
    QCOMPARE(run({"--autostart", "Status"}).out, QByteArray("off\n"));
    QCOMPARE(run({"--autostart", "oN"}).code, 0);
    QCOMPARE(run({"--autostart", "sTaTuS"}).out, QByteArray("on\n"));
}

QD_TEST_MAIN(QCoreApplication, TestAutostartShell)
#include "tst_autostartshell.moc"
