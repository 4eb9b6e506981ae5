// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrollText.h"

namespace qd {

namespace {

// Lines 1 to 63 of the scroll text.
QStringList textLines()
{
    return {
        QStringLiteral("Welcome to Quillday, the little reminder"),
        QStringLiteral("that keeps your days in order."),
        QString(),
        QStringLiteral("Quillday holds short messages, each one"),
        QStringLiteral("tied to a date rule: a single date, every"),
        QStringLiteral("day, one weekday, every day of one month,"),
        QStringLiteral("or one day and month in every year."),
        QString(),
        QStringLiteral("A message shows on the days its rule names"),
        QStringLiteral("and on no other. A message for one date"),
        QStringLiteral("stays in the list after its day has gone:"),
        QStringLiteral("remove it when you no longer need it."),
        QString(),
        QStringLiteral("When Quillday starts, the Today page shows"),
        QStringLiteral("the messages that fall on today. Click"),
        QStringLiteral("\"Date>>\" to look at any other day:"),
        QStringLiteral("step by month or year, or pick a day, and"),
        QStringLiteral("the list follows the date you choose, with"),
        QStringLiteral("the number of its messages beside it."),
        QStringLiteral("\"Today\" brings you straight back again."),
        QString(),
        QStringLiteral("On the Add/Remove page you see every"),
        QStringLiteral("message with its rule. \"Add\" opens a small"),
        QStringLiteral("dialog: type the text, choose the date and"),
        QStringLiteral("how often it comes back, and press OK."),
        QStringLiteral("Select a message to change or remove it,"),
        QStringLiteral("or use the menu of the right mouse button."),
        QStringLiteral("\"?\" explains the letters of the rules."),
        QString(),
        QStringLiteral("The Preferences page sets the font and the"),
        QStringLiteral("colours, keeps colour schemes of your own,"),
        QStringLiteral("and switches the jotter and the clock in"),
        QStringLiteral("the title bar on and off. Three schemes"),
        QStringLiteral("come ready made; add as many as you like."),
        QString(),
        QStringLiteral("The jotter below the pages is a notepad"),
        QStringLiteral("for anything at all. Quillday keeps its"),
        QStringLiteral("text for you from one run to the next."),
        QStringLiteral("Switch it off and the window gets smaller."),
        QString(),
        QStringLiteral("\"Print\" on the Today page puts the day's"),
        QStringLiteral("messages on one page of your default"),
        QStringLiteral("printer, numbered, with a box to tick."),
        QStringLiteral("It shows only when the day has messages."),
        QString(),
        QStringLiteral("Start Quillday at login with /P /QNM and it"),
        QStringLiteral("shows itself only on the first start of a"),
        QStringLiteral("day, and only when something is due."),
        QString(),
        QStringLiteral("Everything lives in four plain text files"),
        QStringLiteral("in your data folder, saved at every change"),
        QStringLiteral("and again when you quit. Press Escape or"),
        QStringLiteral("choose Quit to save and leave at once."),
        QString(),
        QStringLiteral("This little scroll runs at ten pixels a"),
        QStringLiteral("second and starts over when it ends."),
        QStringLiteral("Double-click it to see which line it is on."),
        QString(),
        QStringLiteral("Quillday was made with Qt and C++, with"),
        QStringLiteral("care for your dates and your data."),
        QString(),
        QStringLiteral("Thank you for using Quillday."),
        QStringLiteral("Have a good day!"),
    };
}

} // namespace

// Builds a new list at each call and keeps no state, so a caller that steps through the lines does
// better to hold on to one result. The list has 1 + 63 + 3 + 1 = 68 entries: index 0 is empty, 1
// to 63 are the text, 64 to 66 are empty, and 67 is the end mark.
QStringList scrollText()
{
    // The braces around QString() make a list of one empty line; an empty QStringList would add
    // nothing, and the text would start at index 0 instead of 1. The end mark has to stay the last
    // entry, since whatever follows it lies beyond the point where the scroll starts over.
    return QStringList{QString()} + textLines() + QStringList{QString(), QString(), QString(), ScrollEndMark};
}

} // namespace qd
