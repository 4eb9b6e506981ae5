// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "Fields.h"
#include "FileStamp.h"
#include "SaveFile.h"
#include "SchemeFile.h"

#include <algorithm>
#include <utility>

namespace qd {

Session::Session(const DataPaths &paths, const DateForms &forms)
    : m_paths(paths)
    , m_forms(forms)
    , m_messages(paths.messages())
    , m_prefs(paths.prefs())
    , m_jotter(paths.jotter())
    , m_schemes(paths.schemes())
{
}

void Session::addListener(SessionListener *listener)
{
    m_listeners.push_back(listener);
}

void Session::removeListener(SessionListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <class Call>
void Session::tell(Call &&call) const
{
    // A listener may remove itself while it is told.
    const std::vector<SessionListener *> listeners = m_listeners;
    for (SessionListener *listener : listeners)
        call(*listener);
}

// ---- start-up --------------------------------------------------------------

bool Session::startUp(const StartOptions &options, QDate today)
{
    // The window opens also after a step that failed: the sync file then
    // takes what was read.
    bool ended = false;
    try {
        ended = runStartUp(*this, options, today, m_forms);
    } catch (const QuilldayError &) {
        syncMessageFile();
        throw;
    }
    if (!ended)
        syncMessageFile();
    return ended;
}

void Session::spreadAppearance()
{
    tell([](SessionListener &l) { l.appearanceToSpread(); });
}

void Session::readMessages()
{
    m_messagesFollowed = true;
    m_day.lines = RawLines();
    m_day.evaluation = std::make_shared<const Evaluation>();
    try {
        m_messages.read();
    } catch (const QuilldayError &e) {
        m_messagesTrouble = e.text();
        tell([this](SessionListener &l) { l.messagesRead(m_day); });
        throw;
    }
    m_day.lines = m_messages.lines();
    // The list shows a few dozen lines at a time: their texts are built when
    // shown rather than one for each of up to 65,535 records on every read.
    m_day.evaluation = std::make_shared<const Evaluation>(evaluate(m_day.lines, m_day.date, m_forms, Listing::Deferred));
    m_messagesTrouble = m_day.evaluation->error.value_or(QString());
    tell([this](SessionListener &l) { l.messagesRead(m_day); });
    if (m_day.evaluation->error)
        throw QuilldayError(*m_day.evaluation->error);
}

void Session::readPrefs()
{
    // The file applies on top of the settings as they stand.
    PrefsState state = m_prefs.state();
    state.look = m_appearance;
    try {
        m_prefs.read(state);
    } catch (...) {
        m_appearance = state.look;
        tell([&state](SessionListener &l) { l.prefsRead(state); });
        throw;
    }
    m_appearance = state.look;
    tell([&state](SessionListener &l) { l.prefsRead(state); });
}

void Session::readJotter()
{
    const QString &text = m_jotter.read();
    tell([&text](SessionListener &l) { l.jotterRead(text); });
}

void Session::readSchemes()
{
    m_schemesFollowed = true;
    try {
        m_schemes.read();
    } catch (const QuilldayError &e) {
        m_schemesTrouble = e.text();
        tell([](SessionListener &l) { l.schemesRead({}); });
        throw;
    }
    m_schemesTrouble.clear();
    const QStringList names = schemeNames();
    tell([&names](SessionListener &l) { l.schemesRead(names); });
}

// ---- the calendar ----------------------------------------------------------

void Session::setDate(QDate date)
{
    m_day.date = date;
    tell([date](SessionListener &l) { l.dateChanged(date); });
    showDay();
}

void Session::showDay()
{
    readMessages();
    tell([this](SessionListener &l) { l.dayCounted(m_day); });
}

// ---- the message dialog ----------------------------------------------------

DialogFill Session::beginAdd(QDate today)
{
    m_editing = true;
    m_editedLine.reset();
    m_editedExtras = StoredExtras();
    DialogFill fill;
    fill.kind = RuleKind::Once;
    fill.date = today;
    return fill;
}

std::optional<DialogFill> Session::beginChange(int rawLine)
{
    if (rawLine < 0 || rawLine >= m_messages.count())
        return std::nullopt;
    std::optional<DialogFill> fill = dialogFill(m_messages.lines().bytes(rawLine), m_forms);
    if (!fill)
        return std::nullopt;
    m_editedExtras = StoredExtras::of(m_messages.lines().bytes(rawLine), m_forms).value_or(StoredExtras());
    m_editing = true;
    m_editedLine = rawLine;
    m_editedRecord = m_messages.refAt(rawLine);
    return fill;
}

void Session::cancelEdit()
{
    m_editing = false;
    m_editedLine.reset();
    m_editedExtras = StoredExtras();
    m_editedRecord = {};
}

std::optional<QString> Session::refusal(const DialogChoices &choices) const
{
    return refusal(choices, m_editedExtras.extras);
}

std::optional<QString> Session::refusal(const DialogChoices &choices, const RuleExtras &options) const
{
    if (choices.text.isEmpty())
        return QStringLiteral("Please enter a message or select Cancel");
    // A text the file cannot hold would be cut, shift into another field or
    // hide every later message; it is refused before anything changes.
    if (const auto why = whyUnstorable(choices.text, FieldUse::Field))
        return QStringLiteral("%1.\nThe message was not saved: please change it or select Cancel").arg(*why);
    if (const auto why = optionsRefusal(choices, options, m_editedExtras, m_forms))
        return *why;
    if (!m_editedLine)
        return m_messages.refusalToAdd();
    return std::nullopt;
}

int Session::finishEdit(const DialogChoices &choices)
{
    return finishEdit(choices, m_editedExtras.extras);
}

int Session::finishEdit(const DialogChoices &choices, const RuleExtras &options)
{
    if (const auto why = refusal(choices, options))
        throw QuilldayError(*why);
    const QString record = editedRecord(choices, options, m_editedExtras, m_forms);
    // A failed save leaves the list as the file holds it and the edit as it
    // is, so OK can simply be tried again.
    int stored = -1;
    try {
        editFile(
            [&] {
                if (!m_editedLine) {
                    m_messages.add(record);
                    stored = m_messages.count() - 1;
                    return true;
                }
                const std::optional<int> at = m_messages.locate(m_editedRecord);
                if (!at)
                    return false;
                m_messages.replaceAt(*at, record);
                stored = *at;
                return true;
            },
            [this] { readMessagesAgain(); }, QStringLiteral("The message file"));
    } catch (const ChangedElsewhereNotice &) {
        // The line edited is gone: there is nothing left to try again on.
        cancelEdit();
        throw;
    }
    // The message is in the file now: whatever the reading gives, the edit
    // must not store it a second time.
    cancelEdit();
    showChangedDay();
    tell([stored](SessionListener &l) { l.messageStored(stored); });
    // After the line stored is told: a sync may move it.
    syncMessageFile();
    return stored;
}

// ---- Remove ----------------------------------------------------------------

QString Session::removeQuestion(int rawLine) const
{
    const QString text = GetField(m_messages.lines().at(rawLine), QChar(FieldSep), 2);
    return QStringLiteral("Really delete message \"") + text + QStringLiteral("\" ?");
}

void Session::remove(const LineRef<QByteArray> &line)
{
    editFile(
        [&] {
            const std::optional<int> at = m_messages.locate(line);
            if (!at)
                return false;
            m_messages.removeAt(*at);
            return true;
        },
        [this] { readMessagesAgain(); }, QStringLiteral("The message file"));
    showChangedDay();
    syncMessageFile();
}

// ---- files another program changes -----------------------------------------

template <class Edit, class ReadAgain>
void Session::editFile(Edit &&edit, ReadAgain &&readAgain, const QString &whichFile)
{
    // A file that keeps changing under the edit is given up on after a few
    // tries, with the error of the last.
    constexpr int MostTries = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            if (edit())
                return;
        } catch (const FileChangedElsewhere &) {
            if (attempt == MostTries)
                throw;
            readAgain();
            continue;
        }
        throw ChangedElsewhereNotice(whichFile);
    }
}

void Session::readMessagesAgain()
{
    // The list becomes what the file holds now, and is shown so. A list that
    // cannot be read again is not written (its error goes to the user); one
    // with a record that does not convert still is.
    try {
        showDay();
    } catch (const QuilldayError &) {
        if (!m_messages.loaded())
            throw;
    }
}

ChangedElsewhereNotice::ChangedElsewhereNotice(const QString &whichFile)
    : QuilldayError(whichFile + QStringLiteral(" was changed by another program, so your change was not saved.\n"
                                               "The list now shows the file as it is"))
{
}

QStringList Session::followedFiles() const
{
    QStringList files{m_paths.messages(), m_paths.prefs(), m_paths.jotter(), m_paths.schemes()};
    if (m_sync)
        files << m_syncFile;
    return files;
}

namespace {

// Whether the file no longer holds what the stamp says (also when it cannot
// be read now: its reader then says why).
bool changedSince(const QString &path, const FileStamp &stamp)
{
    try {
        return !stillAsStamped(path, stamp);
    } catch (const QuilldayError &) {
        return true;
    }
}

// Whether the sync file is still the one the last sync left: the same bytes
// in the same file. vdirsyncer writes the file anew after every sync, also
// with the same bytes, and a sync tells by that that the server took what
// the last one sent (SyncMirror.h): a new file is a change.
bool syncFileChangedSince(const QString &path, const FileStamp &stamp)
{
    try {
        const FileStamp now = currentStamp(path);
        const bool sameFile = !now.exists || (now.device == stamp.device && now.inode == stamp.inode &&
                                              now.modifiedNs == stamp.modifiedNs);
        return !(now.sameContentAs(stamp) && sameFile);
    } catch (const QuilldayError &) {
        return true;
    }
}

} // namespace

void Session::followFiles()
{
    QStringList news;
    auto follow = [&news](bool followed, const QString &path, const FileStamp &stamp, const QString &trouble,
                          auto &&read) {
        if (!followed || !changedSince(path, stamp))
            return false;
        const QString before = trouble;
        try {
            read();
        } catch (const QuilldayError &e) {
            if (e.text() != before)
                news << e.text();
        }
        return true;
    };
    // The preferences and the jotter are the window's own until the quit,
    // which keeps the other version of either beside this run's.
    const bool messagesChanged =
        follow(m_messagesFollowed, m_messages.path(), m_messages.stamp(), m_messagesTrouble, [this] { showDay(); });
    follow(m_schemesFollowed, m_schemes.path(), m_schemes.stamp(), m_schemesTrouble, [this] { readSchemes(); });
    // The sync file follows the message file as another program left it,
    // and the message file takes what the calendar's side changed.
    if (m_sync && (messagesChanged || syncFileChangedSince(m_syncFile, m_syncFileStamp)))
        syncMessageFile();
    if (!news.isEmpty())
        throw QuilldayError(news.join(QStringLiteral(".\n")));
}

QList<ConflictCopy> Session::newConflictCopies()
{
    QList<ConflictCopy> found;
    for (const QString &target : {m_paths.messages(), m_paths.schemes()}) {
        for (const ConflictCopy &copy : findConflictCopies(target)) {
            if (m_offeredCopies.contains(copy.path))
                continue;
            m_offeredCopies.insert(copy.path);
            found << copy;
        }
    }
    return found;
}

MergeResult Session::mergeConflictCopy(const ConflictCopy &copy)
{
    const bool messages = copy.target == m_paths.messages();
    const MergeResult merged = qd::mergeConflictCopy(copy.path, copy.target, messages ? MaxMessages : -1);
    if (!messages) {
        readSchemes();
        return merged;
    }
    showChangedDay();
    syncMessageFile();
    return merged;
}

// ---- the sync file ---------------------------------------------------------

void Session::keepSyncFile(const QString &syncFile, MessageFileSync sync)
{
    m_syncFile = syncFile;
    m_sync = std::move(sync);
    m_syncFileStamp = FileStamp();
    m_syncTrouble.clear();
}

void Session::syncMessageFile()
{
    // A message file that is not read whole is never the image's source.
    if (!m_sync || !m_messages.loaded())
        return;
    QString problems;
    SyncReport report;
    try {
        report = m_sync();
    } catch (const FileChangedElsewhere &) {
        return; // the other program's change calls followFiles(), which syncs again
    } catch (const QuilldayError &e) {
        problems = e.text();
        // Tried again when the sync file or the message file changes.
        try {
            report.syncFileStamp = currentStamp(m_syncFile);
        } catch (const QuilldayError &) {
            report.syncFileStamp = FileStamp();
        }
    }
    m_syncFileStamp = report.syncFileStamp;
    if (problems.isEmpty())
        problems = report.problems;
    // Never thrown: the change that called the sync is saved, and an edit
    // must not be stored twice.
    if (report.messageFileWritten) {
        try {
            readMessagesAgain();
        } catch (const QuilldayError &e) {
            problems = e.text();
        }
    }
    if (!report.news.isEmpty())
        tell([&report](SessionListener &l) { l.syncTold(report.news); });
    if (problems != std::exchange(m_syncTrouble, problems) && !problems.isEmpty())
        tell([&problems](SessionListener &l) { l.syncTold(problems); });
}

void Session::showChangedDay()
{
    // The change is saved: the sync file follows it even when the reading
    // that shows it fails.
    try {
        showDay();
    } catch (const QuilldayError &) {
        syncMessageFile();
        throw;
    }
}

// ---- the colour schemes ----------------------------------------------------

QStringList Session::schemeNames() const
{
    QStringList names;
    names.reserve(m_schemes.count());
    for (const QString &line : m_schemes.lines())
        names << schemeName(line);
    return names;
}

std::optional<QString> Session::schemeNameRefusal(const QString &name) const
{
    // A separator in the name would shift every field of the line by one;
    // Ctrl-Z or a character outside the set would spoil the file.
    if (const auto why = whyUnstorable(name, FieldUse::Field))
        return QStringLiteral("This name cannot be used: ") + *why;
    return std::nullopt;
}

void Session::setAppearance(const Appearance &appearance)
{
    m_appearance = appearance;
    tell([this](SessionListener &l) { l.appearanceChanged(m_appearance); });
}

void Session::addScheme(const QString &name)
{
    if (const auto why = schemeNameRefusal(name))
        throw QuilldayError(*why);
    editFile(
        [&] {
            m_schemes.add(name, m_appearance);
            return true;
        },
        [this] { readSchemes(); }, QStringLiteral("The scheme file"));
    readSchemes();
}

void Session::removeScheme(const LineRef<QString> &scheme)
{
    editFile(
        [&] {
            const std::optional<int> at = m_schemes.locate(scheme);
            if (!at)
                return false;
            m_schemes.removeAt(*at);
            return true;
        },
        [this] { readSchemes(); }, QStringLiteral("The scheme file"));
    readSchemes();
}

void Session::applyScheme(int row)
{
    if (row < 0 || row >= m_schemes.count())
        throw QuilldayError(QStringLiteral("The scheme to apply is no longer in the list"));
    Appearance look = m_appearance;
    try {
        applySchemeLine(m_schemes.lines().at(row), look);
    } catch (...) {
        setAppearance(look); // the fields before the bad one stay applied
        throw;
    }
    setAppearance(look);
}

// ---- the quit --------------------------------------------------------------

QStringList Session::quit(const PrefsState &shown, const QString &jotterText, const QDateTime &now)
{
    saveLoadedFiles(shown, jotterText, now, true);
    return m_kept;
}

QStringList Session::endOfSession(const PrefsState &shown, const QString &jotterText, const QDateTime &now)
{
    return saveLoadedFiles(shown, jotterText, now, false);
}

QStringList Session::saveLoadedFiles(const PrefsState &shown, const QString &jotterText, const QDateTime &now,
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
            if (stopAtFirst)
                throw;
            failures << e.text();
        }
    };
    // Every edit of the messages and schemes was saved when it was made: a
    // file another program changed since holds them, and more.
    attempt(m_messages.loaded(), [&] { m_messages.writeUnlessChangedElsewhere(); });
    attempt(m_prefs.loaded(), [&] { m_kept << m_prefs.write(shown, now, m_forms); });
    attempt(m_jotter.loaded(), [&] { m_kept << m_jotter.write(jotterText, now); });
    attempt(m_schemes.loaded(), [&] { m_schemes.writeUnlessChangedElsewhere(); });
    return failures;
}

} // namespace qd
