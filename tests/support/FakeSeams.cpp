// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSeams.h"

namespace qd {

void ScriptedPrompter::error(const QString &text) { shown.push_back({Shown::Error, text}); }
void ScriptedPrompter::notice(const QString &text) { shown.push_back({Shown::Notice, text}); }

bool ScriptedPrompter::ask(Question kind, const QString &text)
{
    shown.push_back({kind == Question::YesNo ? Shown::AskYesNo : Shown::AskOkCancel, text});
    if (m_asks.empty()) {
        ++unscripted;
        return false;
    }
    const bool answer = m_asks.front();
    m_asks.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::input(const QString &caption, const QString &prompt, const QString &initial)
{
    shown.push_back({Shown::Input, prompt});
    lastInputCaption = caption;
    lastInputPrompt = prompt;
    if (m_inputs.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto answer = m_inputs.front();
    m_inputs.pop_front();
    (void)initial;
    return answer;
}

std::optional<QColor> ScriptedPrompter::chooseColour(const QColor &initial)
{
    shown.push_back({Shown::Colour, {}});
    lastColourInitial = initial;
    if (m_colours.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto answer = m_colours.front();
    m_colours.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::chooseFolder(const QString &caption, const QString &initial)
{
    shown.push_back({Shown::Folder, caption});
    lastFolderInitial = initial;
    if (m_folders.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto answer = m_folders.front();
    m_folders.pop_front();
    return answer;
}

std::optional<QFont> ScriptedPrompter::chooseFont(const QFont &initial)
{
    shown.push_back({Shown::Font, {}});
    lastFontInitial = initial;
    if (m_fonts.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto answer = m_fonts.front();
    m_fonts.pop_front();
    return answer;
}

std::optional<DailyTimeChoice> ScriptedPrompter::chooseDailyTime(QTime current)
{
    shown.push_back({Shown::DailyTime, {}});
    lastDailyTimeCurrent = current;
    if (m_dailyTimes.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto answer = m_dailyTimes.front();
    m_dailyTimes.pop_front();
    return answer;
}

QStringList ScriptedPrompter::errors() const
{
    QStringList out;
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
