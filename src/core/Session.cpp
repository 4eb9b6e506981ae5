#include "Session.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "Fields.h"
#include "SchemeFile.h"

#include <algorithm>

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
    return runStartUp(*this, options, today, m_forms);
}

void Session::spreadAppearance()
{
    tell([](SessionListener &l) { l.appearanceToSpread(); });
}

void Session::readMessages()
{
    m_day.lines = RawLines();
    m_day.evaluation = std::make_shared<const Evaluation>();
    try {
        m_messages.read();
    } catch (...) {
        tell([this](SessionListener &l) { l.messagesRead(m_day); });
        throw;
    }
    m_day.lines = m_messages.lines();
    // The list shows a few dozen lines at a time: their texts are built when
    // shown rather than one for each of up to 65,535 records on every read.
    m_day.evaluation = std::make_shared<const Evaluation>(evaluate(m_day.lines, m_day.date, m_forms, Listing::Deferred));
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
    try {
        m_schemes.read();
    } catch (...) {
        tell([](SessionListener &l) { l.schemesRead({}); });
        throw;
    }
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
    return fill;
}

void Session::cancelEdit()
{
    m_editing = false;
    m_editedLine.reset();
    m_editedExtras = StoredExtras();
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
    if (m_editedLine)
        m_messages.replaceAt(*m_editedLine, record);
    else
        m_messages.add(record);
    const int stored = m_editedLine.value_or(m_messages.count() - 1);
    // The message is in the file now: whatever the reading gives, the edit
    // must not store it a second time.
    cancelEdit();
    showDay();
    tell([stored](SessionListener &l) { l.messageStored(stored); });
    return stored;
}

// ---- Remove ----------------------------------------------------------------

QString Session::removeQuestion(int rawLine) const
{
    const QString text = GetField(m_messages.lines().at(rawLine), QChar(FieldSep), 2);
    return QStringLiteral("Really delete message \"") + text + QStringLiteral("\" ?");
}

void Session::remove(int rawLine)
{
    m_messages.removeAt(rawLine);
    showDay();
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
    m_schemes.add(name, m_appearance);
    readSchemes();
}

void Session::removeScheme(int row)
{
    m_schemes.removeAt(row);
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

void Session::quit(const PrefsState &shown, const QString &jotterText, const QDateTime &now)
{
    saveLoadedFiles(shown, jotterText, now, true);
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
    attempt(m_messages.loaded(), [&] { m_messages.write(); });
    attempt(m_prefs.loaded(), [&] { m_prefs.write(shown, now, m_forms); });
    attempt(m_jotter.loaded(), [&] { m_jotter.write(jotterText); });
    attempt(m_schemes.loaded(), [&] { m_schemes.write(); });
    return failures;
}

} // namespace qd
