#pragma once
// The message dialog: one new message, or a change of one.
#include "CalendarPanel.h"
#include "Seams.h"

#include <QWidget>

class MessageHost;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qd {
enum class RuleKind;
}

class TAF : public QWidget {
    Q_OBJECT
public:
    TAF(qd::Clock *clock, qd::Prompter *prompter, MessageHost *host, QWidget *parent = nullptr);
    ~TAF() override;

    // Event handlers.
    void ACalChange();
    void OKButClick();
    void CancelButClick();

    // Set by the command that opens the dialog.
    void setColours(const QColor &form, const QColor &page);
    void setRecurrence(qd::RuleKind kind);
    qd::RuleKind recurrence() const;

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
    QLineEdit *InsLine = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A close that the window manager asks for acts as Cancel, so the main
    // window always comes back.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    void FormCreate();
    void closeToMain();
    template <class F>
    void guard(F &&handler);

    qd::Clock *m_clock;
    qd::Prompter *m_prompter;
    MessageHost *m_host;
    QWidget *m_caption = nullptr;
};
