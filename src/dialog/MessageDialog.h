// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message dialog (AF): one new message, or a change of one. It shows what
// the session's edit opens on (a DialogFill) and hands the user's choices
// back to the session, which refuses them or stores them; it keeps no state
// of the edit itself. OK, Enter in the text box, Cancel, Escape and the
// window manager's close are the ways out; each brings the main window back.
#include "Rule.h"
#include "Seams.h"

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RuleOptionsPanel;

namespace qd {
class CalendarPanel;
class MonthCal;
class Session;
} // namespace qd

class MessageDialog : public QWidget {
    Q_OBJECT
public:
    MessageDialog(qd::Session &session, qd::Clock &clock, qd::Prompter &prompter, QWidget *parent = nullptr);

    // Shows what an edit opens on, in the window's form and page colours.
    // The calendar goes first: when it refuses the date this throws, and the
    // dialog keeps what it held.
    void showFill(const qd::DialogFill &fill, const QColor &form, const QColor &page);
    // The text box takes the focus.
    void focusText();

signals:
    // The dialog closes: the main window shows first, so that the program
    // never has no window shown.
    void leaving();

protected:
    // A close that the window manager asks for acts as Cancel, so the main
    // window always comes back.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    void onCalendarChanged();
    void onOkClicked();
    void onCancelClicked();
    void closeToMain();
    // The options part below the dialog's controls, shown or not; the
    // window grows by its height.
    void showOptions(bool shown);
    void onRecurrenceChosen();
    void setColours(const QColor &form, const QColor &page);
    // The user's choices as the controls show them.
    qd::DialogChoices choices() const;
    template <class F>
    void guard(F &&handler);

    qd::Session &m_session;
    qd::Clock &m_clock;
    qd::Prompter &m_prompter;

    QWidget *m_caption = nullptr;
    // The client area (Client), 406 x 293, below the dialog's own title bar;
    // it holds every control.
    QWidget *m_client = nullptr;
    QLabel *m_monthName = nullptr;
    qd::CalendarPanel *m_calendarPanel = nullptr;
    qd::MonthCal *m_calendar = nullptr; // the calendar of the panel
    // The recurrence buttons None, Daily, Weekly, Monthly and Yearly, in the
    // order of qd::RuleKind.
    std::array<QRadioButton *, 5> m_recurrence{};
    QLineEdit *m_text = nullptr;
    QPushButton *m_cancelButton = nullptr, *m_okButton = nullptr;
    // More (MoreBut) opens the options part (RuleOptions) and Less closes it.
    QPushButton *m_moreButton = nullptr;
    RuleOptionsPanel *m_options = nullptr;
    int m_closedHeight = 0;
};
