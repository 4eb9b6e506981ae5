// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace qd {

AppFixture::AppFixture()
{
    // The login entry and any other setting go to this folder, never to the
    // user's own.
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
}

AppFixture::~AppFixture() { stop(); }

QString AppFixture::path(const QString &name) const { return QDir(folder()).filePath(name); }

// A short write ends the program through qFatal(), so no test goes on with half a data file. The
// folder itself has to exist already.
void AppFixture::putFile(const QString &name, const QByteArray &bytes)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file");
}

QByteArray AppFixture::file(const QString &name) const
{
    QFile f(path(name));
    // A text no data file is expected to hold keeps a missing file apart from an empty one in a
    // comparison.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

bool AppFixture::exists(const QString &name) const { return QFile::exists(path(name)); }

MainWindow &AppFixture::start(const QStringList &arguments, const QLocale &locale)
{
    // A second start() must end the first run here: replacing m_session below while the old window
    // still refers to it would leave that window with a dead session.
    stop();
    Prompter *shown = prompterOverride ? prompterOverride : &prompter;
    MainWindowServices services;
    services.clock = &clock;
    services.prompter = shown;
    services.printer = printer;
    services.startOptions = StartOptions::fromArguments(arguments);
    services.programPath = programPath;
    // Ending is only counted, so the test program itself goes on.
    services.endProcess = [this] { ++m_ends; };
    services.restartOn = [this](const QString &dir) { restartedOn << dir; };
    services.syncFile = syncFile;
    m_session = std::make_unique<Session>(DataPaths{folder()}, DateForms::fromLocale(locale));
    m_mf = std::make_unique<MainWindow>(*m_session, services);
    m_endedAtStart = m_mf->startUp();
    if (!m_endedAtStart) {
        m_af = std::make_unique<MessageDialog>(*m_session, clock, *shown);
        m_mf->attachDialog(m_af.get());
    }
    return *m_mf;
}

void AppFixture::stop()
{
    // The window holds a plain pointer to the dialog, so it lets go first. Then the order is the
    // reverse of start(), as window and dialog both refer to the session.
    if (m_mf)
        m_mf->attachDialog(nullptr);
    m_af.reset();
    m_mf.reset();
    m_session.reset();
}

} // namespace qd
