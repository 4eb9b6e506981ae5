// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up sequence: its steps in their order, run by one function over
// a small interface that says how each step reads. The session's own run
// reads the files, keeps them and creates one that is missing
// (Session::startUp); the login start runs the same steps as a dry run that
// only looks (LoginStart.cpp). An error in a step skips every step after it.
#include "CommandLine.h"
#include "DateForms.h"

#include <QDate>
#include <QString>

namespace qd {

enum class StartStep {
    CalChange, // the calendar on today, which reads the message file
    ReadM,     // the message file once more
    ReadP,
    ReadJ,
    ReadS,
    SpreadAppearance, // UDAll: the appearance spread over the controls (nothing without a window)
    CommandLine,      // /P and /QNM
};

inline constexpr StartStep StartupOrder[] = {StartStep::CalChange, StartStep::ReadM,
                                             StartStep::ReadP,     StartStep::ReadJ,
                                             StartStep::ReadS,     StartStep::SpreadAppearance,
                                             StartStep::CommandLine};

// How the steps read. Each throws QuilldayError when its step fails.
class StartSteps {
public:
    virtual ~StartSteps() = default;
    virtual void changeCalendar(QDate today) = 0; // CalChange
    virtual void readMessages() = 0;              // ReadM
    virtual void readPrefs() = 0;                 // ReadP
    virtual void readJotter() = 0;                // ReadJ
    virtual void readSchemes() = 0;               // ReadS
    virtual void spreadAppearance() = 0;          // UDAll
    // What the command line decides on, once every file step has run.
    // Whether today has something to show: a message that falls on it, or
    // one that gives notice of a later date.
    virtual bool somethingToShowToday() = 0;
    virtual QString passiveDate() const = 0;
};

// Runs the steps in their order for today. Returns whether an option ended
// the program.
bool runStartUp(StartSteps &steps, const StartOptions &options, QDate today, const DateForms &forms);

} // namespace qd
