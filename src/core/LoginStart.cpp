// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginStart.h"

#include "DataPaths.h"
#include "Error.h"
#include "Evaluate.h"
#include "InstanceLock.h"
#include "Preferences.h"
#include "PrefsFile.h"
#include "SaveFile.h"
#include "StartupSequence.h"
#include "TextFile.h"

#include <QFileInfo>

namespace qd {

namespace {

// A missing file would be created by the normal start; the decision leaves
// that to it.
void requireFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw QuilldayError(QStringLiteral("missing"));
}

QByteArray existingFile(const QString &path)
{
    requireFile(path);
    return readFileBytes(path);
}

// The start-up's steps as a dry run: each file must be there and read
// without an error; nothing is created, kept or written. The message file is
// read once, block by block without keeping its lines, when the command line
// asks what falls on today.
class DryRun : public StartSteps {
public:
    DryRun(const DataPaths &paths, const StartOptions &options, const DateForms &forms)
        : m_paths(paths), m_options(options), m_forms(forms)
    {
    }

    void changeCalendar(QDate today) override
    {
        m_today = today;
        requireFile(m_paths.messages());
    }
    void readMessages() override {}
    void readPrefs() override { readPrefsLines(splitTextLines(existingFile(m_paths.prefs())), m_prefs); }
    void readJotter() override { existingFile(m_paths.jotter()); }
    void readSchemes() override { existingFile(m_paths.schemes()); }
    void spreadAppearance() override {}

    bool somethingToShowToday() override
    {
        // When /P ends the start, every record must be read to know that none
        // is in error; otherwise /QNM needs only to know whether one record
        // falls on today or gives notice.
        const bool byP = m_options.endStart(true, m_forms.dateText(m_today), m_prefs.passiveDate);
        // A notification needs every text due, in the same one reading.
        const bool all = byP || m_prefs.loginShows != LoginShows::Window;
        Evaluation ev = evaluateFile(m_paths.messages(), m_today, m_forms, Listing::None, all ? -1 : 1);
        if (ev.error)
            throw QuilldayError(*ev.error);
        const bool something = somethingToShow(ev);
        // What --notify sends: the day's messages, then its notices.
        m_due = std::move(ev.matches);
        for (const Notice &notice : ev.notices)
            m_due << noticeLine(notice);
        return something;
    }
    QString passiveDate() const override { return m_prefs.passiveDate; }

    LoginShows loginShows() const { return m_prefs.loginShows; }
    // Once the command line is decided: every text that falls on today, in
    // file order, then today's notices, when the preferences ask for a
    // notification.
    QStringList takeDueTexts() { return std::move(m_due); }

private:
    DataPaths m_paths;
    StartOptions m_options;
    const DateForms &m_forms;
    QDate m_today;
    PrefsState m_prefs;
    QStringList m_due;
};

} // namespace

bool loginStartEnds(const QString &dir, const StartOptions &options, const QDateTime &now, const DateForms &forms)
{
    return planLoginStart(dir, options, now, forms).shows == LoginStartPlan::Shows::Nothing;
}

LoginStartPlan planLoginStart(const QString &dir, const StartOptions &options, const QDateTime &now,
                              const DateForms &forms)
{
    using Shows = LoginStartPlan::Shows;
    if (dir.isEmpty() || !options.any())
        return {};
    const DataPaths paths{dir};
    // A lock file, live or stale, is the normal start's to judge: it shows
    // the notice for a running Quillday, or takes a stale lock over (and
    // removes an older version's from the data folder).
    const QString lock = lockFilePath(dir);
    if ((!lock.isEmpty() && QFileInfo::exists(lock)) || QFileInfo::exists(oldLockFilePath(dir)))
        return {};
    DryRun dryRun(paths, options, forms);
    try {
        if (runStartUp(dryRun, options, now.date(), forms))
            return {Shows::Nothing, {}};
        if (dryRun.loginShows() == LoginShows::Window)
            return {};
        QStringList due = dryRun.takeDueTexts();
        // Nothing due: the window, as always (a record in error went there
        // already: the window tells of it).
        if (due.isEmpty())
            return {};
        return {dryRun.loginShows() == LoginShows::Both ? Shows::WindowAndNotification : Shows::Notification,
                std::move(due)};
    } catch (const QuilldayError &) {
        return {};
    }
}

bool countLoginStart(const QString &dir, const QDateTime &now, const DateForms &forms)
{
    // A window that started meanwhile counts the day at its quit, from the
    // file as it read it; a write here would change nothing it keeps.
    if (dataFolderInUse(dir))
        return false;
    Preferences prefs(DataPaths{dir}.prefs());
    PrefsState state;
    prefs.read(state);
    prefs.write(state, now, forms);
    return true;
}

LoginStartCount::LoginStartCount(const QString &dir, const QDateTime &now, const DateForms &forms)
    : m_path(DataPaths{dir}.prefs())
{
    // What undo() puts back; a file that cannot be read is not counted.
    try {
        m_before = readFileBytes(m_path);
    } catch (const QuilldayError &) {
        return;
    }
    m_count = std::async(std::launch::async, [dir, now, forms] { return countLoginStart(dir, now, forms); });
}

LoginStartCount::~LoginStartCount()
{
    if (m_count.valid())
        m_count.wait();
}

void LoginStartCount::finish()
{
    if (!m_count.valid())
        return;
    m_written = m_count.get();
}

void LoginStartCount::undo()
{
    try {
        finish();
    } catch (const QuilldayError &) {
        // Not counted: the file is as it was.
    }
    if (m_written)
        saveFile(m_path, m_before);
    m_written = false;
}

} // namespace qd
