#pragma once
// The program's data and the rules that need no widget, for one data folder:
// the four files as this run keeps them and which of them it has read
// completely, the evaluation of the messages for a date, the start-up
// sequence's file steps, the command-line decision and PrepExit. The windows
// gather input, call these and show what they return; the login start and the
// shell commands use them with no window at all.
#include "DataPaths.h"
#include "DateForms.h"
#include "Evaluate.h"
#include "JotterStore.h"
#include "MessageList.h"
#include "Preferences.h"
#include "SchemeList.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace qd {

class Core {
public:
    Core(const DataPaths &paths, const DateForms &forms);

    const DataPaths &paths() const { return m_paths; }
    const DateForms &forms() const { return m_forms; }

    MessageList messages;
    Preferences prefs;
    JotterStore jotter;
    SchemeList schemes;

    // ReadM: reads the message file and evaluates every record for date. All
    // lines are kept whatever the evaluation gives; the returned evaluation's
    // error is set when a record stopped the listing there. The texts that
    // fall on the date stay for the count, /QNM and the printout; the
    // date's notices of later dates for /QNM.
    Evaluation ReadM(QDate date, Listing listing = Listing::Deferred);
    const QStringList &TodayTexts() const { return m_todayTexts; }
    const std::vector<Notice> &TodayNotices() const { return m_todayNotices; }
    int TodMessTot() const { return int(m_todayTexts.size()); }

    // Whether the options end the program, with the day's count and the
    // passive date as the sequence left them.
    bool commandLineEnds(const QStringList &arguments, QDate today) const;

    // Saves messages, preferences, jotter and schemes in this order, only the
    // files this run has read, and stops at the first that fails.
    void PrepExit(const PrefsState &shown, const QString &jotterText, const QDateTime &now);
    // At the end of the session there is no second chance: the same saves,
    // but each file that fails is passed over and the rest are still
    // written. Returns the failures' texts, in that order.
    QStringList PrepExitEveryFile(const PrefsState &shown, const QString &jotterText, const QDateTime &now);

    // The start-up sequence without a window: its file steps in their order
    // for today. Throws the first step's error, skipping the rest; returns
    // whether a command-line option ended the program.
    bool startUp(QDate today, const QStringList &arguments);

private:
    // The four saves of the quit, in their order, each only for a file this
    // run has read; either the first failure is thrown, or every failure's
    // text is returned.
    QStringList saveLoadedFiles(const PrefsState &shown, const QString &jotterText, const QDateTime &now,
                                bool stopAtFirst);

    DataPaths m_paths;
    DateForms m_forms;
    QStringList m_todayTexts;
    std::vector<Notice> m_todayNotices;
};

} // namespace qd
