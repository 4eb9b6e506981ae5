// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSeams.h"

namespace qd {

namespace {

// The next scripted answer of a box or chooser, taken off the script; none
// (its cancel) when the script has run out, counted in unscripted. The
// answer is built whole before the script's entry goes.
template <typename Answer>
std::optional<Answer> takeAnswer(std::deque<std::optional<Answer>> &answers, int &unscripted)
{
    if (answers.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    // Whether the entry holds an answer is noted before the move and pop_front(), since the
    // reference from front() is dead after the pop. A scripted cancel leaves a default Answer here
    // that is never returned.
    const bool given = answers.front().has_value();
    Answer answer = given ? std::move(*answers.front()) : Answer();
    answers.pop_front();
    // A scripted cancel uses up its entry and returns nullopt like an exhausted script, but leaves
    // unscripted alone, so a test can tell a planned cancel from a forgotten answer.
    if (!given)
        return std::nullopt;
    return answer;
}

} // namespace

void ScriptedPrompter::error(const QString &text) { shown.push_back({Shown::Error, text}); }
void ScriptedPrompter::notice(const QString &text) { shown.push_back({Shown::Notice, text}); }

bool ScriptedPrompter::ask(Question kind, const QString &text)
{
    // Recorded before the script is looked at, so a question without an answer still appears in
    // shown. Any kind other than YesNo is recorded as AskOkCancel.
    shown.push_back({kind == Question::YesNo ? Shown::AskYesNo : Shown::AskOkCancel, text});
    if (m_asks.empty()) {
        ++unscripted;
        return false;
    }
    // A scripted no and an exhausted script both return false; only the second raises unscripted.
    const bool answer = m_asks.front();
    m_asks.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::input(const QString &caption, const QString &prompt, const QString &initial)
{
    // Shown has room for one text, so the prompt goes there and the caption is kept in
    // lastInputCaption. The initial text is neither recorded nor returned: a test that wants it
    // accepted must script that same text.
    shown.push_back({Shown::Input, prompt});
    lastInputCaption = caption;
    lastInputPrompt = prompt;
    (void)initial;
    return takeAnswer(m_inputs, unscripted);
}

std::optional<QColor> ScriptedPrompter::chooseColour(const QColor &initial)
{
    shown.push_back({Shown::Colour, {}});
    lastColourInitial = initial;
    return takeAnswer(m_colours, unscripted);
}

std::optional<QString> ScriptedPrompter::chooseFolder(const QString &caption, const QString &initial)
{
    // With no prompt to record, the caption becomes the entry's text, unlike in input().
    shown.push_back({Shown::Folder, caption});
    lastFolderInitial = initial;
    return takeAnswer(m_folders, unscripted);
}

std::optional<QFont> ScriptedPrompter::chooseFont(const QFont &initial)
{
    shown.push_back({Shown::Font, {}});
    lastFontInitial = initial;
    return takeAnswer(m_fonts, unscripted);
}

std::optional<DailyTimeChoice> ScriptedPrompter::chooseDailyTime(QTime current)
{
    shown.push_back({Shown::DailyTime, {}});
    lastDailyTimeCurrent = current;
    return takeAnswer(m_dailyTimes, unscripted);
}

QStringList ScriptedPrompter::errors() const
{
    QStringList out;
    // Keeps the order of showing, and reaches back only to the last clear().
    for (const Shown &s : shown)
        if (s.kind == Shown::Error)
            out << s.text;
    return out;
}

QStringList ScriptedPrompter::notices() const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind == Shown::Notice)
            out << s.text;
    return out;
}

} // namespace qd
