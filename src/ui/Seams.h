// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the windows ask of the outside world, behind small interfaces so that
// tests can set the time and script the user's answers.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QTime>
#include <optional>

class QWidget;

namespace qd {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// What the daily reminder's chooser answers: a time of day, or off.
struct DailyTimeChoice {
    bool off = false; // "Turn off"
    QTime at;         // otherwise the time chosen (hours and minutes)
};

// Message boxes, the input box and the choosers.
class Prompter {
public:
    enum class Question {
        YesNo,    // "Information", information icon, "&Yes" (default) and "&No"
        OkCancel, // "Confirm", question icon, "OK" (default) and "Cancel"
    };

    virtual ~Prompter() = default;
    // Error box: title "Quillday", error icon, the text and a full stop.
    virtual void error(const QString &text) = 0;
    // Plain box: title "Quillday", no icon, one "OK" button.
    virtual void notice(const QString &text) = 0;
    // True for "&Yes" or "OK"; Escape and closing the box answer no.
    virtual bool ask(Question kind, const QString &text) = 0;
    // One-line input box, at most 255 characters; nullopt on Cancel.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt, const QString &initial) = 0;
    virtual std::optional<QColor> chooseColour(const QColor &initial) = 0;
    virtual std::optional<QFont> chooseFont(const QFont &initial) = 0;
    // A folder, starting at initial; nullopt on Cancel.
    virtual std::optional<QString> chooseFolder(const QString &caption, const QString &initial) = 0;
    // The daily reminder's time: "Remind me each day at" a time of hours and
    // minutes, with "OK" (default), "Turn off" (only when current is valid,
    // the time set now) and "Cancel"; nullopt on Cancel or Escape. It opens
    // at current, else at 09:00.
    virtual std::optional<DailyTimeChoice> chooseDailyTime(QTime current) = 0;

    void setParentWidget(QWidget *parent) { m_parent = parent; }

protected:
    QWidget *m_parent = nullptr;
};

} // namespace qd
