// SPDX-License-Identifier: GPL-3.0-or-later
// The README's "Sync with a CalDAV calendar" as a user follows it, in a home
// folder of the test's own: its quillday.conf lines, its vdirsyncer
// configuration (with the test's server and a password command in place of
// the keyring), its first steps typed as written, and the commands of its
// service; the units themselves through systemd-analyze verify. Exits 77
// without Radicale, vdirsyncer, python3-caldav or a systemd-analyze that
// runs here.
#include "CalDavServer.h"
#include "ShellRun.h"
#include "TestMain.h"
#include "UnitVerify.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

// The lines of the first block indented by four blanks after the paragraph
// that holds marker, without the indent.
QString blockAfter(const QString &readme, const QString &marker)
{
    qsizetype at = readme.indexOf(marker);
    if (at < 0)
        return {};
    at = readme.indexOf(QLatin1StringView("\n\n    "), at);
    if (at < 0)
        return {};
    QStringList lines;
    for (const QString &line : readme.mid(at + 2).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(QLatin1StringView("    ")))
            break;
        lines << line.mid(4);
    }
    return lines.join(u'\n').trimmed() + u'\n';
}

QString readme() { return QString::fromUtf8(readFile(QStringLiteral(README_FILE))); }

} // namespace

class TestSyncRecipe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theRecipeKeepsBothSidesInStep();
    void theUnitsVerify();

private:
    QString m_readme;
};

void TestSyncRecipe::initTestCase()
{
    m_readme = readme();
    QVERIFY(m_readme.contains(QLatin1StringView("## Sync with a CalDAV calendar")));
}

void TestSyncRecipe::theRecipeKeepsBothSidesInStep()
{
    if (Vdirsyncer::program().isEmpty())
        QD_CANNOT_RUN("vdirsyncer is not installed (scripts/setup.sh installs it)");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    CalDavServer server(tmp.filePath(QStringLiteral("server")));
    QString calendar;
    QD_START_CALDAV(server, calendar, QStringLiteral("reminders"));
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("phone"))));
    CalDavPhone phone(calendar, tmp.filePath(QStringLiteral("phone")));

    // The user's home: Quillday's default data folder with messages, the
    // settings and the configuration as the README writes them.
    const QString home = tmp.filePath(QStringLiteral("home"));
    QProcessEnvironment env = toolEnvironment(home);
    // The data folder is the default one of that home (the suite sets one).
    env.remove(QStringLiteral("QUILLDAY_DATA_DIR"));
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(QStringLiteral(QUILLDAY_BINARY), bin + QStringLiteral("/quillday")));
    QVERIFY(QFile::link(Vdirsyncer::program(), bin + QStringLiteral("/vdirsyncer")));
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    writeMessages(home + QStringLiteral("/.local/share/Quillday"), {record("D", "every day"), record("N15/03/2027", "dentist")});
    const QString settings = blockAfter(m_readme, QStringLiteral("or, with `SyncFile` in"));
    QVERIFY2(settings.startsWith(QLatin1StringView("[General]\nSyncFile=")), qPrintable(settings));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/quillday")));
    writeFile(home + QStringLiteral("/.config/quillday/quillday.conf"), settings.toUtf8());
    QString config = blockAfter(m_readme, QStringLiteral("vdirsyncer's configuration,"));
    QVERIFY2(config.contains(QLatin1StringView("conflict_resolution = \"b wins\"")), qPrintable(config));
    config.replace(QRegularExpression(QStringLiteral("(?m)^url = .*$")), QStringLiteral("url = \"%1\"").arg(calendar));
    config.replace(QRegularExpression(QStringLiteral("(?m)^username = .*$")), QStringLiteral("username = \"%1\"").arg(CalDavServer::User));
    config.replace(QRegularExpression(QStringLiteral("(?m)^password.fetch = .*$")),
                   QStringLiteral("password.fetch = [\"command\", \"printf\", \"%1\"]").arg(CalDavServer::Password));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/vdirsyncer")));
    writeFile(home + QStringLiteral("/.config/vdirsyncer/config"), config.toUtf8());

    QByteArray log; // every run, for a failing check to show
    auto runLine = [&](QString line) {
        line = line.section(u'#', 0, 0).trimmed();
        const bool mayFail = line.startsWith(u'-');
        if (mayFail)
            line = line.mid(1);
        line.replace(QLatin1StringView("/usr/bin/"), QString());
        const ToolOutput r = runInOwnGroup(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, env, {},
                                           std::chrono::milliseconds(syncPatience(3min)));
        log += line.toUtf8() + ": " + r.describe() + '\n';
        if (!mayFail && !r.ok())
            QTest::qFail(qPrintable(line + QStringLiteral(": ") + QString::fromUtf8(r.describe())), __FILE__, __LINE__);
    };
    const QStringList once = blockAfter(m_readme, QStringLiteral("Then, once:")).trimmed().split(u'\n');
    QCOMPARE(once.size(), 5);
    for (const QString &line : once) {
        runLine(line);
        if (QTest::currentTestFailed())
            return;
    }
    auto held = [&phone] { return phone.summaries(); };
    QVERIFY2(held() == QStringList({"dentist", "every day"}), log.constData());

    // A run of the service after the phone added an event and a message
    // changed here.
    QString notAdded;
    QVERIFY2(!phone.add(QStringLiteral("from the phone"), QDate(2027, 2, 10), {}, {}, &notAdded).isEmpty(), qPrintable(notAdded));
    const QString messages = home + QStringLiteral("/.local/share/Quillday/QDMFile.Txt");
    writeFile(messages, readFile(messages).replace("dentist", "dentist, moved"));
    QStringList service;
    for (const QString &line : blockAfter(m_readme, QStringLiteral("quillday-sync.service`:")).split(u'\n')) {
        if (line.startsWith(QLatin1StringView("ExecStart=")))
            service << line.mid(10);
    }
    QCOMPARE(service.size(), 3);
    for (int run = 0; run < 2; ++run) {
        for (const QString &line : service) {
            runLine(line);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY2(held() == QStringList({"dentist, moved", "every day", "from the phone"}), log.constData());
    const QByteArray file = readFile(messages);
    QVERIFY2(file.contains(record("N10/02/2027", "from the phone")), file.constData());
    QVERIFY2(!file.contains(Sep + "dentist" + Sep), file.constData());
    // Quillday never stored the password.
    QDirIterator all(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        if (!path.contains(QLatin1StringView("/.config/vdirsyncer/")))
            QVERIFY2(!readFile(path).contains(CalDavServer::Password.toUtf8()), qPrintable(path));
    }
}

void TestSyncRecipe::theUnitsVerify()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString units = tmp.filePath(QStringLiteral("config/systemd/user"));
    QVERIFY(QDir().mkpath(units));
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("runtime"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.filePath(QStringLiteral("runtime")));
    UnitVerifier verifier(env);
    if (const std::optional<QByteArray> whyNot = verifier.whyNot())
        QD_CANNOT_RUN(*whyNot);
    // The programs where this machine has them: the units name their
    // installed places.
    const QString vdirsyncer = Vdirsyncer::program().isEmpty() ? QStringLiteral("/bin/true") : Vdirsyncer::program();
    QString service = blockAfter(m_readme, QStringLiteral("quillday-sync.service`:"));
    service.replace(QLatin1StringView("/usr/bin/quillday"), QStringLiteral(QUILLDAY_BINARY));
    service.replace(QLatin1StringView("/usr/bin/vdirsyncer"), vdirsyncer);
    const QString timer = blockAfter(m_readme, QStringLiteral("quillday-sync.timer`:"));
    QVERIFY2(timer.contains(QLatin1StringView("[Timer]")) && !timer.contains(QLatin1StringView("systemctl")), qPrintable(timer));
    writeFile(units + QStringLiteral("/quillday-sync.service"), service.toUtf8());
    writeFile(units + QStringLiteral("/quillday-sync.timer"), timer.toUtf8());
    QByteArray output;
    const int code = verifier.verify({units + QStringLiteral("/quillday-sync.service"), units + QStringLiteral("/quillday-sync.timer")}, output);
    QVERIFY2(code == 0 && output.trimmed().isEmpty(), output.constData());
}

QD_TEST_MAIN(QCoreApplication, TestSyncRecipe)
#include "tst_syncrecipe.moc"
