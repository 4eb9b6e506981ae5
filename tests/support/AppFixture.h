#pragma once
// The whole program on a temporary data folder, with a fixed clock and
// scripted answers: what main() builds, minus the event loop.
#include "FakeSeams.h"
#include "Session.h"
#include "TAF.h"
#include "TMF.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

namespace qd {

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
    TMF &start(const QStringList &arguments = {}, const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedKingdom));
    void stop();

    Session &session() const { return *m_session; }
    TMF *mf() const { return m_mf.get(); }
    TAF *af() const { return m_af.get(); }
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

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<TMF> m_mf;
    std::unique_ptr<TAF> m_af;
    int m_ends = 0;
    QString m_folder;
};

} // namespace qd
