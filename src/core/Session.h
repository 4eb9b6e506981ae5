#pragma once
// What the program does, for one data folder, with no widget and no clock:
// the four files as this run keeps them (all their reads and writes go
// through here), the start-up sequence, the calendar's date and what falls
// on it, the edit of a message in progress, the list and scheme commands and
// the quit's saves. The windows bind their controls to it: they gather the
// user's input, call it, and show what it tells its listeners
// (SessionListener.h). The login start and the shell use the same rules
// without a window.
#include "DataPaths.h"
#include "DateForms.h"
#include "DayMessages.h"
#include "JotterStore.h"
#include "MessageList.h"
#include "Preferences.h"
#include "Rule.h"
#include "RuleOptions.h"
#include "SchemeList.h"
#include "SessionListener.h"
#include "StartupSequence.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

namespace qd {

class Session : private StartSteps {
public:
    Session(const DataPaths &paths, const DateForms &forms);
    ~Session() override = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Listeners are told in the order they were added; one that is destroyed
    // first removes itself.
    void addListener(SessionListener *listener);
    void removeListener(SessionListener *listener);

    const DataPaths &paths() const { return m_paths; }
    const DateForms &forms() const { return m_forms; }
    const MessageList &messages() const { return m_messages; }
    const Preferences &prefs() const { return m_prefs; }
    const JotterStore &jotter() const { return m_jotter; }
    const SchemeList &schemes() const { return m_schemes; }

    // ---- the appearance ----------------------------------------------------
    // The six values as the files store them (a system colour stays its
    // negative number): what the preferences set, the choosers, Reset and the
    // schemes change, the quit stores and a new scheme takes.
    const Appearance &appearance() const { return m_appearance; }
    void setAppearance(const Appearance &appearance);

    // ---- start-up ----------------------------------------------------------
    // The start-up sequence for today (StartupSequence.h): the calendar on
    // today, the message file once more, the preferences, the jotter, the
    // schemes, the appearance spread, the command line. An error in a step is
    // thrown and skips every step after it. Returns whether an option ended
    // the program.
    bool startUp(const StartOptions &options, QDate today);

    // ---- the calendar ------------------------------------------------------
    // CalChange without the controls: the calendar moves to date (also to the
    // date it shows), the message file is read again and evaluated for it,
    // and the day's counts are told. A record that does not convert stops the
    // evaluation there and is thrown, once the lines it reached are told.
    void setDate(QDate date);
    QDate date() const { return m_day.date; }
    const DayMessages &day() const { return m_day; }

    // ---- the message dialog ------------------------------------------------
    // The dialog opens on these: Add on today with nothing typed, Change on
    // what the record says (nullopt for a record of unknown kind, which opens
    // nothing). Change throws the conversion error of a date or month that
    // does not convert, and then no edit begins.
    DialogFill beginAdd(QDate today);
    std::optional<DialogFill> beginChange(int rawLine);
    // Whether an edit is in progress, and the raw line it replaces (nullopt:
    // it adds a message).
    bool editing() const { return m_editing; }
    std::optional<int> editedLine() const { return m_editedLine; }
    // The fields after the edited record's text, as they were when the edit
    // began: what the dialog's options show, and what OK keeps.
    const StoredExtras &editedExtras() const { return m_editedExtras; }
    void cancelEdit();
    // Why OK must refuse these choices, as the notice says it, or nullopt: no
    // text, a text the file cannot hold, options that cannot be stored
    // (optionsRefusal), or a new message in a full file. Without options the
    // record's own are kept.
    std::optional<QString> refusal(const DialogChoices &choices) const;
    std::optional<QString> refusal(const DialogChoices &choices, const RuleExtras &options) const;
    // Stores the record for the choices (appended, or in place of the line
    // edited), ends the edit, reads the day again and tells messageStored.
    // Returns the raw line stored. A refused choice or a failed save throws
    // and leaves the list and the edit as they were, so that OK can be tried
    // again; once saved, the edit is over whatever the reading gives.
    int finishEdit(const DialogChoices &choices);
    // The same with the options chosen (editedRecord).
    int finishEdit(const DialogChoices &choices, const RuleExtras &options);

    // ---- Remove ------------------------------------------------------------
    // The question Remove asks for a raw line, its text as stored.
    QString removeQuestion(int rawLine) const;
    // Removes the raw line, saves and reads the day again.
    void remove(int rawLine);

    // ---- the colour schemes ------------------------------------------------
    QStringList schemeNames() const;
    // Why a name cannot name a scheme, as the notice says it, or nullopt.
    std::optional<QString> schemeNameRefusal(const QString &name) const;
    // Saves a scheme of the appearance, or removes one, and reads the file
    // again.
    void addScheme(const QString &name);
    void removeScheme(int row);
    // Applies the scheme's fields to the appearance in their order; a number
    // that does not convert throws, with the fields before it applied.
    void applyScheme(int row);

    // ---- the quit ----------------------------------------------------------
    // PrepExit: messages, preferences (the settings as shown), jotter and
    // schemes, only the files this run has read, in this order; stops at the
    // first that fails.
    void quit(const PrefsState &shown, const QString &jotterText, const QDateTime &now);
    // At the end of the session there is no second chance: the same saves,
    // but a file that fails is passed over and the rest are still written.
    // Returns the failures' texts, in that order.
    QStringList endOfSession(const PrefsState &shown, const QString &jotterText, const QDateTime &now);

private:
    // The steps of the start-up, as this run reads: each file is read and
    // kept, and created first when it is missing.
    void changeCalendar(QDate today) override { setDate(today); }
    void readMessages() override;
    void readPrefs() override;
    void readJotter() override;
    void readSchemes() override;
    void spreadAppearance() override;
    bool somethingToShowToday() override { return somethingToShow(*m_day.evaluation); }
    QString passiveDate() const override { return m_prefs.passiveDate(); }
    // The message file read again for the date, then its counts told.
    void showDay();
    QStringList saveLoadedFiles(const PrefsState &shown, const QString &jotterText, const QDateTime &now,
                                bool stopAtFirst);
    template <class Call>
    void tell(Call &&call) const;

    DataPaths m_paths;
    DateForms m_forms;
    MessageList m_messages;
    Preferences m_prefs;
    JotterStore m_jotter;
    SchemeList m_schemes;
    Appearance m_appearance;
    DayMessages m_day;
    bool m_editing = false;
    std::optional<int> m_editedLine;
    StoredExtras m_editedExtras;
    std::vector<SessionListener *> m_listeners;
};

} // namespace qd
