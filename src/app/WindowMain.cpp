// SPDX-License-Identifier: GPL-3.0-or-later
// The windows of Quillday: everything a start with a window needs, loaded
// by the program only when it shows one (see main.cpp).
#include "AppId.h"
#include "Constants.h"
#include "DataDir.h"
#include "EndSignals.h"
#include "Guard.h"
#include "InstanceLock.h"
#include "QtPrintSeam.h"
#include "QtSeams.h"
#include "Session.h"
#include "SyncMirror.h"
#include "MainWindow.h"
#include "MessageDialog.h"
#include "WindowEntry.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// While Qt sets up its platform, its messages are held back. Where the
// platform cannot start (a display the check in main() could not judge, a
// platform plugin that is missing) Qt ends with a fatal message and abort():
// this says so in one line instead and ends with 1, before any file is
// made. Once the platform is up, the held messages go out as they came.
class PlatformStart {
public:
    PlatformStart() { s_previous = qInstallMessageHandler(&hold); }
    ~PlatformStart() { done(); }
    PlatformStart(const PlatformStart &) = delete;
    PlatformStart &operator=(const PlatformStart &) = delete;

    void done()
    {
        if (!s_previous)
            return;
        qInstallMessageHandler(s_previous);
        for (const Held &m : std::exchange(held(), {})) {
            const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                             m.category.constData());
            s_previous(m.type, context, m.text);
        }
        s_previous = nullptr;
    }

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };
    static QList<Held> &held()
    {
        static QList<Held> messages;
        return messages;
    }
    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtFatalMsg) {
            held().append({type, context.file, context.function, context.category, context.line, text});
            return;
        }
        QStringList why;
        for (const Held &m : held())
            why << m.text.section(u'\n', 0, 0);
        if (why.isEmpty())
            why << text.section(u'\n', 0, 0);
        std::fprintf(stderr, "quillday: no display is available: %s\n", qPrintable(why.join(QStringLiteral("; "))));
        std::fflush(stderr);
        ::_exit(1);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// The sync file the window keeps: --sync-file's, else the settings' SyncFile;
// empty for none, also when the one named cannot be used (the box says why,
// and the window goes on without it).
QString chosenSyncFile(const char *syncFileOption, const QString &dir, qd::Prompter &prompter)
{
    QString file;
    qd::guarded(prompter, [&] {
        const std::optional<QString> named = syncFileOption ? std::optional<QString>(QFile::decodeName(syncFileOption))
                                                            : qd::storedSyncFile();
        if (named && !named->isEmpty())
            file = qd::checkedSyncFile(*named, dir);
    });
    return file;
}

} // namespace

extern "C" QUILLDAY_WINDOW_EXPORT int quilldayWindowMain(int argc, char *argv[], const char *dataDirOption,
                                                         const char *syncFileOption)
{
    PlatformStart platformStart;
    QApplication app(argc, argv);
    platformStart.done();
    // The name under which the desktop shows the program; it also names the
    // per-user data folder (~/.local/share/Quillday).
    QApplication::setApplicationName(QStringLiteral("Quillday"));
    QApplication::setDesktopFileName(qd::AppId);

    qd::SystemClock clock;
    qd::QtPrompter prompter;
    qd::QtPrintSeam printer;

    // Until the window exists, an end signal closes the box that is open and
    // is acted on once start-up is over.
    bool endAsked = false;
    qd::onEndSignal([&] { endAsked = true; });

    QString dir;
    const std::optional<QString> chosen =
        dataDirOption ? std::optional<QString>(QFile::decodeName(dataDirOption)) : std::nullopt;
    if (!qd::guarded(prompter, [&] { dir = qd::dataDir(chosen); }))
        return 0;

    qd::DataFolderLock lock(dir);
    if (lock.take() == qd::InstanceLock::HeldByAnother) {
        prompter.notice(QStringLiteral("Quillday is already running."));
        return 0;
    }
    // A lock that cannot be made at all (a read-only folder) does not stop
    // the user reading today's messages; no other copy can write there either.

    MainWindowServices services;
    services.clock = &clock;
    services.prompter = &prompter;
    services.printer = &printer;
    services.startOptions = qd::StartOptions::fromArguments(app.arguments().mid(1));
    services.programPath = QCoreApplication::applicationFilePath();
    services.syncFile = chosenSyncFile(syncFileOption, dir, prompter);
    services.endProcess = [] { QCoreApplication::exit(0); };
    // The same process starts anew on the folder chosen in "Data folder...",
    // its saves done, keeping the sync file it was given; the lock of the
    // folder it leaves goes first.
    services.restartOn = [&lock, syncFileOption](const QString &folder) {
        lock.release();
        QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        QByteArray option("--data-dir");
        QByteArray dir = QFile::encodeName(folder);
        QByteArray syncOption("--sync-file");
        QByteArray syncFile(syncFileOption ? syncFileOption : "");
        std::vector<char *> argv{program.data(), option.data(), dir.data()};
        if (syncFileOption)
            argv.insert(argv.end(), {syncOption.data(), syncFile.data()});
        argv.push_back(nullptr);
        ::execv(program.constData(), argv.data());
        QCoreApplication::exit(0); // it cannot start anew: everything is saved, it ends
    };

    qd::Session session(qd::DataPaths{dir}, qd::DateForms::fromLocale(QLocale()));
    MainWindow mainWindow(session, services);
    if (mainWindow.startUp())
        return 0;

    MessageDialog dialog(session, clock, prompter);
    mainWindow.attachDialog(&dialog);
    qd::onEndSignal([&] { qd::guarded(prompter, [&] { mainWindow.endOfSession(); }); });
    if (endAsked && qd::guarded(prompter, [&] { mainWindow.endOfSession(); }))
        return 0;

    // Centred on the screen when first shown (a window larger than the
    // screen keeps its title bar on it, MainWindow::showEvent).
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainWindow.move(frame.topLeft());
    }
    mainWindow.show();
    app.exec();
    return 0;
}
