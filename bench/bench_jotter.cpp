// SPDX-License-Identifier: GPL-3.0-or-later
// Large jotter files of every shape: the start-up until the window is shown
// and painted, typing and caret keys in the largest line, the quit's save,
// and how soon the real program acts on the end-of-session signal.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; for
// an X server: xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/bench_jotter
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <algorithm>
#include <csignal>

using namespace qd;

namespace {

constexpr qsizetype KB = 1000, MB = 1000 * 1000, MiB = 1024 * 1024;

// A jotter file of about `size` bytes. "unbroken": one line with no blank;
// "words": one line of words; "lines": short notes; "tiny": one character a
// line, the most lines the size holds ("a\r\n" 3,495,253 times for 10 MiB);
// "mixed": a quarter of each, in turns.
QByteArray jotterFile(const QString &shape, qsizetype size)
{
    QByteArray out;
    out.reserve(size + 64);
    if (shape == "unbroken") {
        out = QByteArray(size - 2, 'x') + "\r\n";
    } else if (shape == "words") {
        out = QByteArray("word ").repeated(size / 5 - 1) + "\r\n";
    } else if (shape == "lines") {
        for (int i = 0; out.size() < size; ++i)
            out += "note " + QByteArray::number(i) + " about something to do\r\n";
    } else if (shape == "tiny") {
        out = QByteArray("a\r\n").repeated(size / 3);
    } else if (shape == "mixed") {
        const qsizetype part = size / 8;
        for (int turn = 0; turn < 2; ++turn) {
            out += jotterFile("lines", part);
            out += jotterFile("unbroken", part);
            out += jotterFile("words", part);
            out += jotterFile("tiny", part);
        }
    }
    return out;
}

struct Shape {
    const char *name;
    const char *shape;
    qsizetype size;
};

const Shape Shapes[] = {
    {"default file", "", 0},
    {"100 KB lines", "lines", 100 * KB},
    {"400 KB unbroken", "unbroken", 400 * KB},
    {"1 MB unbroken", "unbroken", 1 * MB},
    {"10 MB unbroken", "unbroken", 10 * MB},
    {"10 MB words", "words", 10 * MB},
    {"10 MB lines", "lines", 10 * MB},
    {"10 MiB tiny lines", "tiny", 10 * MiB},
    {"10 MB mixed", "mixed", 10 * MB},
};

void addShapeRows()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<qsizetype>("size");
    for (const Shape &s : Shapes)
        QTest::newRow(s.name) << QString::fromLatin1(s.shape) << s.size;
}

// Starts the whole program on the file and shows the window; returns the
// milliseconds until the first paint is done.
qint64 startAndShow(AppFixture &app)
{
    QElapsedTimer timer;
    timer.start();
    MainWindow &mf = app.start();
    mf.show();
    if (!QTest::qWaitForWindowExposed(&mf))
        qFatal("the window was never shown");
    QCoreApplication::processEvents();
    return timer.elapsed();
}

void putShape(AppFixture &app, const QString &shape, qsizetype size)
{
    if (!shape.isEmpty())
        app.putFile(JotFileName, jotterFile(shape, size));
}

// The window shown on the file, with the caret in the middle of its largest
// line.
MainWindow &startInLargestLine(AppFixture &app, const QString &shape, qsizetype size)
{
    putShape(app, shape, size);
    startAndShow(app);
    MainWindow &mf = *app.window();
    QTextDocument *doc = control<QPlainTextEdit>(mf, "Jot")->document();
    QTextBlock largest = doc->begin();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.length() > largest.length())
            largest = b;
    }
    QTextCursor c(doc);
    c.setPosition(largest.position() + largest.length() / 2);
    control<QPlainTextEdit>(mf, "Jot")->setTextCursor(c);
    control<QPlainTextEdit>(mf, "Jot")->setFocus();
    QCoreApplication::processEvents();
    return mf;
}

} // namespace

class BenchJotter : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private slots:
    void loadAndShow_data() { addShapeRows(); }
    void loadAndShow();
    void typing_data() { addShapeRows(); }
    void typing();
    void caretKeys_data() { addShapeRows(); }
    void caretKeys();
    void quit_data() { addShapeRows(); }
    void quit();
    void endSignal_data();
    void endSignal();
};

// From the window's creation (all four files read) to its first paint: the
// median of three starts.
void BenchJotter::loadAndShow()
{
    QFETCH(QString, shape);
    QFETCH(qsizetype, size);
    AppFixture app;
    putShape(app, shape, size);
    QList<qint64> times;
    for (int i = 0; i < 3; ++i) {
        times.append(startAndShow(app));
        app.stop();
    }
    std::sort(times.begin(), times.end());
    QTest::setBenchmarkResult(qreal(times[1]), QTest::WalltimeMilliseconds);
    QVERIFY(app.prompter.shown.empty());
}

// One typed letter in the middle of the largest line, with its layout and
// paint.
void BenchJotter::typing()
{
    QFETCH(QString, shape);
    QFETCH(qsizetype, size);
    AppFixture app;
    MainWindow &mf = startInLargestLine(app, shape, size);
    QBENCHMARK {
        QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), Qt::Key_A);
        QCoreApplication::processEvents();
    }
}

// One caret key, averaged over Down, End, Home, Up, Page Down, Page Up,
// Ctrl+End and Ctrl+Home from the middle of the largest line.
void BenchJotter::caretKeys()
{
    QFETCH(QString, shape);
    QFETCH(qsizetype, size);
    AppFixture app;
    MainWindow &mf = startInLargestLine(app, shape, size);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Down, Qt::NoModifier},     {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},     {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier},
    };
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    do {
        for (const auto &[key, modifiers] : keys) {
            QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), key, modifiers);
            QCoreApplication::processEvents();
        }
        ++rounds;
    } while (timer.elapsed() < 500);
    QTest::setBenchmarkResult(qreal(timer.nsecsElapsed()) / 1e6 / (rounds * std::size(keys)),
                              QTest::WalltimeMilliseconds);
}

// The quit's save of the jotter (with the other three files).
void BenchJotter::quit()
{
    QFETCH(QString, shape);
    QFETCH(qsizetype, size);
    AppFixture app;
    putShape(app, shape, size);
    const QByteArray before = app.file(JotFileName);
    MainWindow &mf = app.start();
    QElapsedTimer timer;
    timer.start();
    quitByMenu(mf);
    QTest::setBenchmarkResult(qreal(timer.nsecsElapsed()) / 1e6, QTest::WalltimeMilliseconds);
    if (!shape.isEmpty())
        QCOMPARE(app.file(JotFileName), before + "\r\n");
}

void BenchJotter::endSignal_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("after"); // ms after the program was started
    for (const char *shape : {"unbroken", "mixed", "tiny"}) {
        for (int after : {100, 300, 600, 1000, 2000})
            QTest::addRow("10 MB %s, signal at %d ms", shape, after) << QString::fromLatin1(shape) << after;
    }
}

// The real program on a 10 MB jotter file gets SIGTERM some time after its
// start: the milliseconds until it has saved and ended. Gives up after 60 s.
void BenchJotter::endSignal()
{
    QFETCH(QString, shape);
    QFETCH(int, after);
    QTemporaryDir dir;
    const QByteArray file = jotterFile(shape, shape == "tiny" ? 10 * MiB : 10 * MB);
    testing::writeFile(dir.filePath(JotFileName), file);
    testing::writeFile(dir.filePath(MessFileName), QByteArray());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLDAY_DATA_DIR", dir.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // QUILLDAY_PROGRAM names another build of the program to compare with.
    p.start(qEnvironmentVariable("QUILLDAY_PROGRAM", QStringLiteral(QUILLDAY_BINARY)));
    QVERIFY(p.waitForStarted());
    QTest::qWait(after);
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(60000);
    const qint64 ms = timer.elapsed();
    if (!ended) {
        p.kill();
        p.waitForFinished();
        QFAIL("not ended 60 s after the signal");
    }
    QTest::setBenchmarkResult(qreal(ms), QTest::WalltimeMilliseconds);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(testing::readFile(dir.filePath(JotFileName)) == file + "\r\n", "the jotter was not saved as read");
}

QTEST_MAIN(BenchJotter)
#include "bench_jotter.moc"
