#pragma once
// The message dialog: one new message, or a change of one. It shows what the
// session's edit opens on and hands the user's choices back to the session,
// which stores them; it keeps no state of the edit itself.
#include "CalendarPanel.h"
#include "Rule.h"
#include "Seams.h"

#include <QWidget>

namespace qd {
class Session;
}
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TAF : public QWidget {
    Q_OBJECT
public:
    TAF(qd::Session &session, qd::Clock *clock, qd::Prompter *prompter, QWidget *parent = nullptr);

    // Event handlers.
    void ACalChange();
    void OKButClick();
    void CancelButClick();

    // Shows what an edit opens on, in the window's form and page colours.
    // The calendar goes first: when it refuses the date this throws, and the
    // dialog keeps what it held.
    void showFill(const qd::DialogFill &fill, const QColor &form, const QColor &page);
    // The text box takes the focus.
    void focusText();
    // The user's choices as the controls show them.
    qd::DialogChoices choices() const;

    // The client area, 406 x 293, below the dialog's own title bar; it holds
    // every control.
    QWidget *Client = nullptr;
    // Controls, filled by the main window's commands before it opens the dialog.
    QLabel *MonthNameDisp = nullptr;
    qd::CalendarPanel *CalVis = nullptr;
    qd::MonthCal *ACal = nullptr; // the calendar of CalVis
    QFrame *RecurrPan = nullptr;
    QLabel *Recs = nullptr;
    QRadioButton *None = nullptr, *Daily = nullptr, *Weekly = nullptr, *Monthly = nullptr, *Yearly = nullptr;
    QLineEdit *MessIn = nullptr;
    QLabel *EnterMess = nullptr;
    QPushButton *CancelBut = nullptr, *OKBut = nullptr;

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
    void FormCreate();
    void closeToMain();
    void setColours(const QColor &form, const QColor &page);
    void setRecurrence(qd::RuleKind kind);
    qd::RuleKind recurrence() const;
    template <class F>
    void guard(F &&handler);

    qd::Session &m_session;
    qd::Clock *m_clock;
    qd::Prompter *m_prompter;
    QWidget *m_caption = nullptr;
};
