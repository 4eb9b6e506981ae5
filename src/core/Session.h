// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program does, for one data folder, with no widget and no clock:
// the four files as this run keeps them (all their reads and writes go
// through here), the start-up sequence, the calendar's date and what falls
// on it, the edit of a message in progress, the list and scheme commands and
// the quit's saves. The windows bind their controls to it: they gather the
// user's input, call it, and show what it tells its listeners
// (SessionListener.h). The login start and the shell use the same rules
// without a window.
//
// Other programs may change the files meanwhile (an editor, a sync tool, the
// shell's commands). A save never replaces a file this run has not read as it
// is: an edit is made again on the file as it now holds, when it can be made
// without a guess; the quit leaves the message and scheme files as the other
// program left them, and keeps the other version of the preferences and the
// jotter beside this run's. followFiles() reads the message and scheme files
// again when they changed, and newConflictCopies() finds what sync tools left
// beside them.
#include "ConflictCopies.h"
#include "DataPaths.h"
#include "DateForms.h"
#include "DayMessages.h"
#include "Error.h"
#include "JotterStore.h"
#include "LineRef.h"
#include "MessageList.h"
#include "Preferences.h"
#include "Rule.h"
#include "RuleOptions.h"
#include "SchemeList.h"
#include "SessionListener.h"
#include "StartupSequence.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qd {

// An edit not saved because another program changed its file meanwhile and
// the line it acts on is no longer there without a doubt: the user is told
// so, and that the list now shows the file as it is.
class ChangedElsewhereNotice : public QuilldayError {
public:
    explicit ChangedElsewhereNotice(const QString &whichFile);
};

// What one sync of the sync file did, as the session needs to know it.
struct SyncReport {
    bool messageFileWritten = false;
    FileStamp syncFileStamp; // the sync file as the sync left it
    // For the user: what happened that the list does not show (lines
    // removed, a conflict copy), told every time; and the events that stay
    // out of the message file, told once while they stay the same.
    QString news;
    QString problems;
};
// Runs one sync (SyncMirror.h) and reports it; throws QuilldayError when it
// cannot run, FileChangedElsewhere when a file changed under it.
using MessageFileSync = std::function<SyncReport()>;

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
    // When another program changed the file, the record goes into the file
    // as it now is: appended, or in place of the line edited where that
    // line still is (at its place, or as the only line the same as it).
    // Where it is not, nothing is saved, the edit is over, the day shows the
    // file as it is and the error says so.
    int finishEdit(const DialogChoices &choices);
    // The same with the options chosen (editedRecord).
    int finishEdit(const DialogChoices &choices, const RuleExtras &options);

    // ---- Remove ------------------------------------------------------------
    // The question Remove asks for a raw line, its text as stored.
    QString removeQuestion(int rawLine) const;
    // The raw line as it stands now, to remove once the user has answered.
    LineRef<QByteArray> messageAt(int rawLine) const { return m_messages.refAt(rawLine); }
    // Removes the line, saves and reads the day again; in a file another
    // program changed, the same line where it still is, as finishEdit does.
    void remove(const LineRef<QByteArray> &line);
    void remove(int rawLine) { remove(messageAt(rawLine)); }

    // ---- the colour schemes ------------------------------------------------
    QStringList schemeNames() const;
    // Why a name cannot name a scheme, as the notice says it, or nullopt.
    std::optional<QString> schemeNameRefusal(const QString &name) const;
    // Saves a scheme of the appearance, or removes one, and reads the file
    // again.
    // In a file another program changed, as finishEdit does.
    void addScheme(const QString &name);
    LineRef<QString> schemeAt(int row) const { return m_schemes.refAt(row); }
    void removeScheme(const LineRef<QString> &scheme);
    void removeScheme(int row) { removeScheme(schemeAt(row)); }
    // Applies the scheme's fields to the appearance in their order; a number
    // that does not convert throws, with the fields before it applied.
    void applyScheme(int row);

    // ---- the quit ----------------------------------------------------------
    // PrepExit: messages, preferences (the settings as shown), jotter and
    // schemes, only the files this run has read, in this order; stops at the
    // first that fails. A message or scheme file that another program
    // changed is left as it is (every edit of this run is in it already); of
    // the preferences and the jotter, this run's version is written and the
    // other kept beside it. Returns the paths of the copies kept, also those
    // of an earlier try that failed.
    QStringList quit(const PrefsState &shown, const QString &jotterText, const QDateTime &now);
    // At the end of the session there is no second chance: the same saves,
    // but a file that fails is passed over and the rest are still written.
    // Returns the failures' texts, in that order.
    QStringList endOfSession(const PrefsState &shown, const QString &jotterText, const QDateTime &now);
    // The copies kept by the quit's saves so far.
    const QStringList &keptCopies() const { return m_kept; }

    // ---- files another program changes -------------------------------------
    // The files to watch (FileFollower.h), beside the data folder itself.
    QStringList followedFiles() const;
    // Reads again the message file (for the calendar's date, telling the day
    // as a move of the calendar does) and the scheme file, each once this
    // run has read it and when it no longer holds what this run last read or
    // wrote. A file that cannot be read then stays unread (and is not
    // written back); its error is thrown, but only the first time: not again
    // while the same error stands.
    void followFiles();
    // The sync tools' conflict copies beside the message and scheme files
    // that this run has not offered yet; each is given once.
    QList<ConflictCopy> newConflictCopies();
    // Merges a copy into its file (ConflictCopies.h) and reads the file again.
    MergeResult mergeConflictCopy(const ConflictCopy &copy);

    // ---- the sync file -----------------------------------------------------
    // Keeps syncFile as the calendar image of the message file, through
    // sync: after the start-up, after every change this run makes to the
    // message file (an edit, a Remove, a merge), and from followFiles() when
    // the sync file or the message file changed on disk. A sync that writes
    // the message file is followed by a reading of it, so that the list
    // shows what came from the calendar. A sync never throws: it has
    // nothing to undo, and the change that called it is saved; what it has
    // to say goes to the listeners (syncTold). A sync that finds a file
    // changed under it says nothing: the change brings another.
    void keepSyncFile(const QString &syncFile, MessageFileSync sync);
    const QString &syncFile() const { return m_syncFile; }
    void syncMessageFile();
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
    // The same after a change this run saved in the message file: should
    // the reading fail, the sync file still follows the change.
    void showChangedDay();
    // The edits of the two files that every edit writes: see finishEdit.
    // edit returns false when its line is no longer in the list.
    template <class Edit, class ReadAgain>
    void editFile(Edit &&edit, ReadAgain &&readAgain, const QString &whichFile);
    void readMessagesAgain();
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
    LineRef<QByteArray> m_editedRecord;
    // Followed once read; the error of their last reading, if it failed.
    bool m_messagesFollowed = false;
    bool m_schemesFollowed = false;
    QString m_messagesTrouble;
    QString m_schemesTrouble;
    QSet<QString> m_offeredCopies;
    QString m_syncFile;
    MessageFileSync m_sync;
    FileStamp m_syncFileStamp; // as the last sync left it
    QString m_syncTrouble;     // the problems or the error last told
    QStringList m_kept;
    std::vector<SessionListener *> m_listeners;
};

} // namespace qd
