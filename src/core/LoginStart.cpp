#include "LoginStart.h"

#include "DataPaths.h"
#include "Error.h"
#include "Evaluate.h"
#include "InstanceLock.h"
#include "PrefsFile.h"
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
        const Evaluation ev = evaluateFile(m_paths.messages(), m_today, m_forms, Listing::None, byP ? -1 : 1);
        if (ev.error)
            throw QuilldayError(*ev.error);
        return somethingToShow(ev);
    }
    QString passiveDate() const override { return m_prefs.passiveDate; }

private:
    DataPaths m_paths;
    StartOptions m_options;
    const DateForms &m_forms;
    QDate m_today;
    PrefsState m_prefs;
};

} // namespace

bool loginStartEnds(const QString &dir, const StartOptions &options, const QDateTime &now, const DateForms &forms)
{
    if (dir.isEmpty() || !options.any())
        return false;
    const DataPaths paths{dir};
    // A lock file, live or stale, is the normal start's to judge: it shows
    // the notice for a running Quillday, or takes a stale lock over (and
    // removes an older version's from the data folder).
    const QString lock = lockFilePath(dir);
    if ((!lock.isEmpty() && QFileInfo::exists(lock)) || QFileInfo::exists(oldLockFilePath(dir)))
        return false;
    DryRun dryRun(paths, options, forms);
    try {
        return runStartUp(dryRun, options, now.date(), forms);
    } catch (const QuilldayError &) {
        return false;
    }
}

} // namespace qd
