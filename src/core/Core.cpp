/*
 * Ties the four stores of one data folder together for a run: loads them in start-up order, keeps
 * the day's evaluation and saves them at the quit. ReadM fills the day's texts and notices, which
 * commandLineEnds then weighs together with the passive date from the preferences, so both must be
 * read before it is asked. The saves go by each store's loaded flag, so a start-up that broke off
 * leaves the files it did not reach untouched. Failures travel as QuilldayError, except that ReadM
 * hands a record's error back inside the evaluation.
 */
#include "Core.h"

#include "CommandLine.h"
#include "Error.h"
#include "StartupSequence.h"

namespace qd {

Core::Core(const DataPaths &paths, const DateForms &forms)
    : messages(paths.messages())
    , prefs(paths.prefs())
    , jotter(paths.jotter())
    , schemes(paths.schemes())
    , m_paths(paths)
    , m_forms(forms)
{
}

Evaluation Core::ReadM(QDate date, Listing listing)
{
    // Cleared before the read, so that when it throws, no texts or notices of an earlier reading
    // are left to be counted.
    m_todayTexts.clear();
    m_todayNotices.clear();
    messages.read();
    Evaluation ev = evaluate(messages.AMListI(), date, m_forms, listing);
    m_todayTexts = ev.matches;
    m_todayNotices = ev.notices;
    return ev;
}

bool Core::commandLineEnds(const QStringList &arguments, QDate today) const
{
    const bool toShow = TodMessTot() > 0 || !m_todayNotices.empty();
    return qd::commandLineEnds(arguments, toShow, m_forms.dateText(today), prefs.PassiveDate());
}

void Core::PrepExit(const PrefsState &shown, const QString &jotterText, const QDateTime &now)
{
    // The returned list can be dropped: with stopAtFirst the first failure is thrown, so nothing
    // is ever gathered in it.
    saveLoadedFiles(shown, jotterText, now, true);
}

QStringList Core::PrepExitEveryFile(const PrefsState &shown, const QString &jotterText, const QDateTime &now)
{
    return saveLoadedFiles(shown, jotterText, now, false);
}

QStringList Core::saveLoadedFiles(const PrefsState &shown, const QString &jotterText, const QDateTime &now,
                                  bool stopAtFirst)
{
    QStringList failures;
    // A file whose reader never ran, or failed part way, stays as it is.
    auto attempt = [&failures, stopAtFirst](bool loaded, auto &&save) {
        if (!loaded)
            return;
        try {
            save();
        } catch (const QuilldayError &e) {
            // Rethrown as it was caught, which leaves the later attempts below unrun.
            if (stopAtFirst)
                throw;
            failures << e.text();
        }
    };
    attempt(messages.loaded(), [&] { messages.write(); });
    attempt(prefs.loaded(), [&] { prefs.write(shown, now, m_forms); });
    attempt(jotter.loaded(), [&] { jotter.write(jotterText); });
    attempt(schemes.loaded(), [&] { schemes.write(); });
    return failures;
}

bool Core::startUp(QDate today, const QStringList &arguments)
{
    PrefsState shown = prefs.state();
    for (StartStep step : StartupOrder) {
        switch (step) {
        case StartStep::CalChange:
        case StartStep::ReadM:
            // ReadM returns a record's error as a value; here it becomes an exception, so it ends
            // the sequence just as a failed read does.
            if (const Evaluation ev = ReadM(today); ev.error)
                throw QuilldayError(*ev.error);
            break;
        case StartStep::ReadP: prefs.read(shown); break;
        case StartStep::ReadJ: jotter.read(); break;
        case StartStep::ReadS: schemes.read(); break;
        case StartStep::UDAll: break;
        case StartStep::CommandLine:
            if (commandLineEnds(arguments, today))
                return true;
            break;
        }
    }
    return false;
}

} // namespace qd
