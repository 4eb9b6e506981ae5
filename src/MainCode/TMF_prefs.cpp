// The preferences, jotter and scheme files, and the scheme commands.
#include "TMF.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "JotterFile.h"
#include "PlainWidgets.h"
#include "PrefsFile.h"
#include "SchemeFile.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace qd;

namespace {

// The position of the selected scheme, or -1.
int selectedScheme(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

} // namespace

void TMF::setupPrefs()
{
    // Remember where the jotter's text changed, then check just that part
    // once the change is complete.
    connect(Jot->document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (added <= 0)
            return;
        m_jotFrom = m_jotFrom < 0 ? from : qMin(m_jotFrom, from);
        m_jotTo = qMax(m_jotTo, from + added);
    });
    connect(Jot, &QPlainTextEdit::textChanged, this, [this] { guard([this] { refuseUnstorableJot(); }); });
}

// ---- preferences ----------------------------------------------------------

// The settings as the controls hold them now.
PrefsState TMF::currentPrefs() const
{
    PrefsState s;
    s.clock = Clock->isChecked();
    s.jotter = Jotter->isChecked();
    s.calOn = !CalVis->isHidden();
    s.look = look();
    s.runTimes = RunTimes;
    s.passiveDate = PassiveDate;
    return s;
}

void TMF::ReadP()
{
    m_prefLoaded = false;
    PrefsState s = currentPrefs();

    const QStringList lines = loadPrefsFile(filePath(PrefFileName), RunTimes);
    // The file is in memory now; from here on the quit rewrites it, so a bad
    // value is left out then instead of stopping every start.
    m_prefLoaded = true;

    auto applyState = [&] {
        Clock->setChecked(s.clock);
        Jotter->setChecked(s.jotter);
        CalVis->setVisible(s.calOn);
        setLook(s.look);
        showLook();
        RunTimes = s.runTimes;
        PassiveDate = s.passiveDate;
        if (s.runDisp)
            setLabelText(RunDisp, *s.runDisp);
        if (s.lastLoadDisp)
            setLabelText(LastLoadDisp, *s.lastLoadDisp);
    };
    try {
        readPrefsLines(lines, s);
    } catch (...) {
        applyState(); // what came before the bad value stays applied
        throw;
    }
    applyState();
}

void TMF::WriteP()
{
    if (!m_prefLoaded)
        throw QuilldayError(QStringLiteral("The preferences file was not read, so it was not overwritten"));
    const PrefsState s = currentPrefs();
    const QDateTime now = clock().now();
    const QString lastLoaded = m_forms.timeText(now.time()) + QStringLiteral(" on ") + m_forms.dateText(now.date());
    savePrefsFile(filePath(PrefFileName), writePrefsLines(s, lastLoaded, m_forms.dateText(now.date())));
}

// ---- jotter ---------------------------------------------------------------

// The jotter's text with CR LF between its lines, as the file holds it.
// Taken raw, so that a no-break space stays what it is.
QString TMF::jotText() const
{
    QString text = Jot->document()->toRawText();
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n'))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

void TMF::ReadJ()
{
    m_jotLoaded = false;
    Jot->clear();
    QString text = loadJotterFile(filePath(JotFileName));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Jot->setPlainText(text);
    m_jotLoaded = true;
}

void TMF::WriteJ()
{
    if (!m_jotLoaded)
        throw QuilldayError(QStringLiteral("The jotter file was not read, so it was not overwritten"));
    saveJotterFile(filePath(JotFileName), jotText());
}

// A character the file cannot hold is taken out again as soon as it is typed
// or pasted: Ctrl-Z would end the file at the next load, and a character
// outside the file's character set has no byte to be written as.
void TMF::refuseUnstorableJot()
{
    const int from = m_jotFrom, to = m_jotTo;
    m_jotFrom = m_jotTo = -1;
    if (from < 0)
        return;
    QTextDocument *doc = Jot->document();
    const int end = qMin(to, doc->characterCount());
    QString added;
    for (int pos = from; pos < end; ++pos) {
        const QChar c = doc->characterAt(pos);
        added += c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? QChar(u'\n') : c;
    }
    if (!whyUnstorable(added, FieldUse::FreeText))
        return;
    std::optional<QString> why;
    QTextCursor cursor(doc);
    bool editing = false;
    for (int pos = end - 1; pos >= from; --pos) {
        const QChar c = doc->characterAt(pos);
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            continue;
        // Half of a surrogate pair has no byte either, whatever the encoder says.
        auto bad = whyUnstorable(QString(c), FieldUse::FreeText);
        if (!bad && c.isSurrogate())
            bad = whyUnstorable(added, FieldUse::FreeText);
        if (!bad)
            continue;
        why = bad;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(pos);
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (editing) {
        cursor.endEditBlock();
        m_jotFrom = m_jotTo = -1; // the removal itself added nothing
    }
    if (why)
        prompter().notice(QStringLiteral("The jotter cannot keep that text: ") + *why);
}

// ---- schemes --------------------------------------------------------------

void TMF::ReadS()
{
    SchCount = 0;
    SList->clear();
    SListI.clear();
    m_schLoaded = false;
    m_schAsRead = loadSchemeFileBytes(filePath(SchFileName));
    const QStringList lines = splitTextLines(m_schAsRead);
    for (const QString &line : lines) {
        SListI.append(line);
        SList->addItem(schemeName(line));
    }
    SchCount = int(SListI.size());
    m_schLoaded = true;
}

void TMF::WriteS()
{
    if (!m_schLoaded)
        throw QuilldayError(QStringLiteral("The scheme file was not read, so it was not overwritten"));
    m_schAsRead = saveSchemeFile(filePath(SchFileName), SListI.mid(0, SchCount), m_schAsRead);
}

void TMF::AddSchClick()
{
    const QString name = prompter()
                             .input(QStringLiteral("Add scheme"), QStringLiteral("Please enter a name for your scheme..."),
                                    QString())
                             .value_or(QString());
    if (name.isEmpty())
        return;
    // A separator in the name would shift every field of the line by one;
    // Ctrl-Z or a character outside the set would spoil the file.
    if (const auto why = whyUnstorable(name, FieldUse::Field)) {
        prompter().notice(QStringLiteral("This name cannot be used: ") + *why);
        return;
    }
    QStringList lines = SListI.mid(0, SchCount);
    lines.append(schemeLine(name, look()));
    writeSchemes(lines);
    ReadS();
}

void TMF::RemSchClick()
{
    const int row = selectedScheme(SList);
    if (row < 0 || row >= SListI.size()) {
        prompter().notice(QStringLiteral("Please choose a scheme"));
        return;
    }
    if (!prompter().ask(Prompter::Question::YesNo, QStringLiteral("Really delete this scheme?")))
        return;
    QStringList lines = SListI.mid(0, SchCount);
    lines.removeAt(row);
    writeSchemes(lines);
    ReadS();
}

void TMF::writeSchemes(const QStringList &lines)
{
    // If the save fails the old file is still whole: the lists go back to it,
    // or the next Add would save the failed scheme as well.
    const QStringList before = SListI;
    const int beforeCount = SchCount;
    SListI = lines;
    SchCount = int(lines.size());
    try {
        WriteS();
    } catch (...) {
        SListI = before;
        SchCount = beforeCount;
        throw;
    }
}

void TMF::AppSchClick()
{
    const int row = selectedScheme(SList);
    if (row < 0 || row >= SListI.size()) {
        prompter().notice(QStringLiteral("Please choose a scheme"));
        return;
    }
    Appearance a = look();
    try {
        applySchemeLine(SListI.at(row), a);
    } catch (...) {
        setLook(a); // the fields before the bad one stay applied
        showLook();
        throw;
    }
    setLook(a);
    showLook();
    UDAll();
}
