// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test stand-ins for the clock and the user's answers. A test scripts the
// answers before it acts; every box that is shown is recorded.
#include "Seams.h"

#include <QDateTime>
#include <QStringList>
#include <deque>
#include <variant>

namespace qd {

// Replaces the clock and the user's side of every box, so that code written against Clock and
// Prompter runs with a fixed time and prepared answers. A test sets the time and queues answers
// first, then acts; each box appends to one shared record and takes the front answer of its own
// kind's queue. Order therefore matters within a kind but not between kinds. Afterwards the test
// reads the record, the last initial values and the count of unscripted boxes.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2026, 12, 20), QTime(9, 41, 7))) : m_now(now) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = now; }

private:
    QDateTime m_now;
};

class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        enum Kind { Error, Notice, AskYesNo, AskOkCancel, Input, Colour, Font, Folder, DailyTime } kind;
        QString text;
    };

    void error(const QString &text) override;
    void notice(const QString &text) override;
    bool ask(Question kind, const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QColor> chooseColour(const QColor &initial) override;
    std::optional<QFont> chooseFont(const QFont &initial) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &initial) override;
    std::optional<DailyTimeChoice> chooseDailyTime(QTime current) override;

    // Answers, used in order; a box with no scripted answer is answered
    // no / cancel and counted in unscripted.
    void answerAsk(bool yes) { m_asks.push_back(yes); }
    // nullopt scripts a cancel, which takes its place in the queue like any answer; the same holds
    // for the other optional answers below.
    void answerInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void answerColour(std::optional<QColor> colour) { m_colours.push_back(colour); }
    void answerFont(std::optional<QFont> font) { m_fonts.push_back(std::move(font)); }
    void answerFolder(std::optional<QString> folder) { m_folders.push_back(std::move(folder)); }
    void answerDailyTime(std::optional<DailyTimeChoice> choice) { m_dailyTimes.push_back(choice); }

    std::vector<Shown> shown;
    QStringList errors() const;
    QStringList notices() const;
    // These last values are overwritten by each box of their kind, so only the latest call can be
    // checked.
    QColor lastColourInitial;
    QFont lastFontInitial;
    QString lastFolderInitial;
    QTime lastDailyTimeCurrent;
    QString lastInputCaption, lastInputPrompt;
    int unscripted = 0;
    // Forgets the recorded boxes only: queued answers, the last values and unscripted carry over
    // into the test's next step.
    void clear() { shown.clear(); }

private:
    std::deque<bool> m_asks;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QColor>> m_colours;
    std::deque<std::optional<QFont>> m_fonts;
    std::deque<std::optional<QString>> m_folders;
    std::deque<std::optional<DailyTimeChoice>> m_dailyTimes;
};

} // namespace qd
