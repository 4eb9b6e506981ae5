// SPDX-License-Identifier: GPL-3.0-or-later
// Where the lock of a data folder lives: this user's runtime folder
// ($XDG_RUNTIME_DIR, an absolute path to a folder), else the cache folder,
// never the data folder; one lock per folder, however the folder is named.
#include "InstanceLock.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace qd;

namespace {

using Value = std::optional<QByteArray>; // nothing: the variable is unset
// An empty optional, which is not the same as a set but empty variable: setVariable() removes the
// variable for the first and stores no bytes for the second.
const Value Unset;

void setVariable(const char *name, const Value &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

class TestLockPlace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lockFolderFromTheEnvironment_data();
    void lockFolderFromTheEnvironment();
    void oneLockPerFolder();

private:
    QTemporaryDir m_work;
    QMap<QByteArray, Value> m_saved;
};

void TestLockPlace::init()
{
    // qgetenv() gives an empty array both for an unset and for an empty variable, so the extra
    // test is what lets cleanup() put back the right one of the two.
    for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"})
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? Value(qgetenv(name)) : Unset);
    // QtTest runs init() before each data row too; mkpath() also succeeds on a folder that is
    // already there. The row naming "<work>/gone" relies on that one not being made.
    QVERIFY(QDir().mkpath(m_work.filePath("run")));
}

// Runs after a failed row as well, so the changed environment does not reach the next one.
void TestLockPlace::cleanup()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        setVariable(it.key().constData(), it.value());
}

void TestLockPlace::lockFolderFromTheEnvironment_data()
{
    QTest::addColumn<Value>("runtime");
    QTest::addColumn<Value>("cache");
    QTest::addColumn<Value>("home");
    QTest::addColumn<QString>("folder"); // "<work>" stands for a folder that exists; empty: none
    QTest::newRow("XDG_RUNTIME_DIR") << Value("<work>/run") << Value("/c") << Value("/h") << "<work>/run/quillday";
    QTest::newRow("XDG_RUNTIME_DIR unset") << Unset << Value("/c") << Value("/h") << "/c/quillday";
    QTest::newRow("XDG_RUNTIME_DIR relative") << Value("run") << Value("/c") << Value("/h") << "/c/quillday";
    // The path is absolute but leads to no folder, and with the cache variable unset too the
    // choice falls through to .cache under HOME.
    QTest::newRow("XDG_RUNTIME_DIR naming no folder") << Value("<work>/gone") << Unset << Value("/h") << "/h/.cache/quillday";
    QTest::newRow("XDG_CACHE_HOME relative") << Unset << Value("cache") << Value("/h") << "/h/.cache/quillday";
    QTest::newRow("nothing known") << Unset << Unset << Unset << "";
    QTest::newRow("only a runtime folder") << Value("<work>/run") << Unset << Unset << "<work>/run/quillday";
}

void TestLockPlace::lockFolderFromTheEnvironment()
{
    QFETCH(Value, runtime);
    QFETCH(Value, cache);
    QFETCH(Value, home);
    QFETCH(QString, folder);
    // The variable holds bytes in the file system's encoding and the expected folder is a QString,
    // so the placeholder is filled in twice, once in each form.
    const QByteArray work = QFile::encodeName(m_work.path());
    if (runtime)
        runtime->replace("<work>", work);
    setVariable("XDG_RUNTIME_DIR", runtime);
    setVariable("XDG_CACHE_HOME", cache);
    setVariable("HOME", home);
    folder.replace("<work>", m_work.path());
    QCOMPARE(lockFolder(), folder);
    const QString lock = lockFilePath(m_work.filePath("data"));
    // With no folder to go to there is no lock path, and take() must tell this apart from a lock
    // that another holds.
    if (folder.isEmpty()) {
        QCOMPARE(lock, QString());
        DataFolderLock none(m_work.filePath("data"));
        QCOMPARE(none.take(), InstanceLock::Unavailable);
        return;
    }
    QCOMPARE(QFileInfo(lock).absolutePath(), folder);
    QVERIFY2(QFileInfo(lock).fileName().startsWith("Quillday-") && lock.endsWith(".lock"), qPrintable(lock));
}

// The same folder through a link, with a trailing slash or with ".." in its
// name meets the same lock; another folder has a lock of its own.
void TestLockPlace::oneLockPerFolder()
{
    setVariable("XDG_RUNTIME_DIR", QFile::encodeName(m_work.filePath("run")));
    const QString data = m_work.filePath("data");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QFile::link(data, m_work.filePath("link")));
    const QString lock = lockFilePath(data);
    QCOMPARE(lockFilePath(m_work.filePath("link")), lock);
    QCOMPARE(lockFilePath(data + "/"), lock);
    // "run" exists since init(), so the way through ".." is a real one.
    QCOMPARE(lockFilePath(m_work.filePath("run/../data")), lock);
    QVERIFY(lockFilePath(m_work.filePath("other")) != lock);

    // Two of the three name the same folder, so first and second compete even inside one process.
    DataFolderLock first(data), second(m_work.filePath("link")), other(m_work.filePath("other"));
    QCOMPARE(first.take(), InstanceLock::Taken);
    QCOMPARE(second.take(), InstanceLock::HeldByAnother);
    QVERIFY(dataFolderInUse(data));
    QCOMPARE(other.take(), InstanceLock::Taken);
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    first.release();
    QVERIFY(!dataFolderInUse(data));
    // The object whose take() failed before can try again once first has let go.
    QCOMPARE(second.take(), InstanceLock::Taken);
}

QD_TEST_MAIN(QCoreApplication, TestLockPlace)
#include "tst_lockplace.moc"
