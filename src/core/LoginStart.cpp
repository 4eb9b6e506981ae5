#include "LoginStart.h"

#include "CommandLine.h"
#include "Convert.h"
#include "DataPaths.h"
#include "Error.h"
#include "Evaluate.h"
#include "InstanceLock.h"
#include "PrefsFile.h"
#include "TextFile.h"

#include <QFileInfo>

namespace qd {

namespace {

bool hasLoginOption(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString option = asciiUpper(argument);
        if (option == QLatin1String("/P") || option == QLatin1String("/QNM"))
            return true;
    }
    return false;
}

// A missing file would be created by the normal start; the decision leaves
// that to it.
QByteArray existingFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw QuilldayError(QStringLiteral("missing"));
    return readFileBytes(path);
}

} // namespace

bool loginStartEnds(const QString &dir, const QStringList &arguments, const QDateTime &now, const DateForms &forms)
{
    if (dir.isEmpty() || !hasLoginOption(arguments))
        return false;
    const DataPaths paths{dir};
    // A lock file, live or stale, is the normal start's to judge: it shows
    // the notice for a running Quillday, or takes a stale lock over (and
    // removes an older version's from the data folder).
    const QString lock = lockFilePath(dir);
    if ((!lock.isEmpty() && QFileInfo::exists(lock)) || QFileInfo::exists(oldLockFilePath(dir)))
        return false;
    try {
        // Any order gives the same answer; this one reads least on the usual
        // days. The preferences first: when /P ends the start, every record
        // must be read to know that none is in error; otherwise /QNM needs
        // only to know whether one record falls on today.
        PrefsState prefs;
        readPrefsLines(splitTextLines(existingFile(paths.prefs())), prefs);
        const QString today = forms.dateText(now.date());
        const bool byP = commandLineEnds(arguments, true, today, prefs.passiveDate);
        if (!QFileInfo(paths.messages()).isFile())
            return false;
        const Evaluation ev = evaluateFile(paths.messages(), now.date(), forms, Listing::None, byP ? -1 : 1);
        if (ev.error)
            return false;
        existingFile(paths.jotter());
        existingFile(paths.schemes());
        return commandLineEnds(arguments, somethingToShow(ev), today, prefs.passiveDate);
    } catch (const QuilldayError &) {
        return false;
    }
}

} // namespace qd
