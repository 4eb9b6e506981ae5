// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on a temporary data folder, with a fixed clock and
// scripted answers: what main() builds, minus the event loop.
#include "Controls.h"
#include "FakeSeams.h"
#include "MainWindow.h"
#include "MessageDialog.h"
#include "MonthCal.h"
#include "ShownColour.h"
#include "Session.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

namespace qd {

using testing::control;
using testing::fire;
using testing::listed;
using testing::quitByMenu;
using testing::selectedRawLine;

class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    // Writes a data file before start().
    void putFile(const QString &name, const QByteArray &bytes);
    QByteArray file(const QString &name) const;
    bool exists(const QString &name) const;
    QString path(const QString &name) const;

    // Creates the session, the main window (running the session's start-up
    // sequence) and, unless an option ended the program, the dialog. Returns
    // the main window.
    MainWindow &start(const QStringList &arguments = {},
                      const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedKingdom));
    void stop();

    Session &session() const { return *m_session; }
    MainWindow *window() const { return m_mf.get(); }
    MessageDialog *dialog() const { return m_af.get(); }
    // Whether an option ended the program during the start-up.
    bool endedAtStart() const { return m_endedAtStart; }
    int processEnds() const { return m_ends; }

    // The data folder: a temporary folder of its own unless useFolder()
    // named another one (a small disk, a read-only mount).
    void useFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder.isEmpty() ? dir.path() : m_folder; }

    QTemporaryDir dir;
    FakeClock clock;
    ScriptedPrompter prompter;
    // The prompter the window and the dialog get instead of the scripted one
    // (a QtPrompter, for the real message boxes).
    Prompter *prompterOverride = nullptr;
    // The printer the window gets; with none set, printing reports that no
    // printer is there.
    PrintSeam *printer = nullptr;
    // The program the login entry is to start.
    QString programPath = QStringLiteral("/usr/bin/quillday");
    // The sync file the window keeps (empty: none).
    QString syncFile;
    // The data folders the program was to start anew on ("Data folder...").
    QStringList restartedOn;

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindow> m_mf;
    std::unique_ptr<MessageDialog> m_af;
    bool m_endedAtStart = false;
    int m_ends = 0;
    QString m_folder;
};

} // namespace qd
