#pragma once
// The main window. It keeps the controls, the layout and the event handlers;
// what the program does lives in the session (src/core, Qt Core only): a
// handler gathers input from the controls, calls the session and shows what
// it reports (SessionListener). A move of the calendar, for instance, asks
// the session for the new date, and the session tells the window the day's
// messages and counts to show. One class spread over several files by
// concern:
//   TMF_layout.cpp      controls, pages and menus
//   TMF_startup.cpp     start-up, PrepExit and the three ways to quit
//   TMF_keys.cpp        Escape, Ctrl+Tab and the other keys of the window
//   TMF_clock.cpp       the once-a-second clock tick
//   TMF_messages.cpp    the message lists shown
//   TMF_calendar.cpp    the calendar panel's refresh (CalChange)
//   TMF_commands.cpp    Add, Change, Remove and the key to the dates
//   TMF_appearance.cpp  font, colours and UDAll
//   TMF_prefs.cpp       preferences, jotter and schemes as shown, scheme commands
//   TMF_print.cpp       the printout
//   TMF_autostart.cpp   the "Start at login" item
//   TMF_info.cpp        the Information page and its scroller
#include "Appearance.h"
#include "CalendarPanel.h"
#include "DateForms.h"
#include "JotterEdit.h"
#include "MessageListView.h"
#include "PrefsFile.h"
#include "PrintSeam.h"
#include "Seams.h"
#include "Session.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class MessageListModel;
class TAF;

// What the main window takes from outside.
struct TMFServices {
    qd::Clock *clock = nullptr;
    qd::Prompter *prompter = nullptr;
    qd::PrintSeam *printer = nullptr; // the default printer; none means none usable
    qd::StartOptions startOptions; // /P and /QNM of the command line
    std::function<void()> endProcess; // ends the process at once with exit code 0
    QString programPath;       // the installed program, which the login entry starts
};

class TMF : public QWidget, private qd::SessionListener {
    Q_OBJECT
public:
    // Binds the window to the session and runs its start-up sequence.
    TMF(qd::Session &session, const TMFServices &services, QWidget *parent = nullptr);
    ~TMF() override;

    // True when a command-line option ended the program during start-up.
    bool endedAtStart() const { return m_endedAtStart; }
    // The message dialog of this window; it becomes this window's own, so
    // the window manager keeps it with this window.
    void attachDialog(TAF *dialog);

    // What the window shows.
    qd::Session &session() { return m_session; }
    const qd::Session &session() const { return m_session; }

    // Shared operations, called by name.
    void WriteM();
    void UDAll();
    void PrepExit();
    void CalChange();

    // Event handlers.
    void Timer3Timer();
    void TodayButClick();
    void ShowCalClick();
    void AddMClick();
    void ChangeMClick();
    void RemoveMClick();
    void AMListClick();
    void ToggleKeyClick();
    void QuitClick();
    // The end of the session (SIGTERM, SIGHUP, Ctrl-C): every file that can
    // be saved is, and then the program ends; all that failed are reported
    // in one box, and the program stays open for another try.
    void EndOfSession();
    void ChFontClick();
    void FontColClick();
    void ChPageColClick();
    void FormColClick();
    void JotColClick();
    void ResetColsClick();
    void AddSchClick();
    void RemSchClick();
    void AppSchClick();
    void PrintButClick();
    void ScrollTimerTimer();
    void StartScrollClick();
    void ScrPanDblClick();
    void StartAtLoginClick();

    // The raw message index of the selected display line, or -1.
    int selectedRecord() const;

    const qd::DateForms &forms() const { return m_session.forms(); }
    void showMainWindow();
    qd::Clock &clock() const { return *m_services.clock; }
    qd::Prompter &prompter() const { return *m_services.prompter; }
    QString filePath(const QString &name) const;

    // The appearance as the files store it. The example box shows the font
    // and the page colour, the window the form colour, the jotter its own;
    // this keeps the numbers, so a system colour (negative) stays a number.
    const qd::Appearance &look() const { return m_look; }
    // Sets all six and shows them on their holders at once; the other
    // controls follow at the next UDAll.
    void setLook(const qd::Appearance &a);
    // A colour value as the running style shows it.
    QColor shownColour(qint32 value) const;

    // Controls, reached by name as the dialog and the tests need them.
    QTabWidget *Page = nullptr;
    QWidget *Today = nullptr, *AddRemTab = nullptr, *PrefsTab = nullptr, *InfoTab = nullptr;
    JotterEdit *Jot = nullptr;

    QPlainTextEdit *TMMem = nullptr;
    QFrame *InfoPan = nullptr;
    QLabel *DateShowing = nullptr, *CalDateDisp = nullptr, *TotMessDisp = nullptr, *TodMessTotDisp = nullptr;
    QLabel *TimeDisp = nullptr, *DayDisp = nullptr, *DateDisp = nullptr;
    qd::CalendarPanel *CalVis = nullptr;
    qd::MonthCal *Cal = nullptr; // the calendar of CalVis
    QPushButton *TodayBut = nullptr, *PrintBut = nullptr, *ShowCal = nullptr;

    MessageListView *AMList = nullptr;
    MessageListModel *AMListModel = nullptr;
    QPushButton *AddM = nullptr, *RemoveM = nullptr, *ChangeM = nullptr, *ToggleKey = nullptr;
    QFrame *KeyPan = nullptr;
    QLabel *KeyHead = nullptr;
    QPlainTextEdit *KeyMem = nullptr;

    QPushButton *JotCol = nullptr, *ChPageCol = nullptr, *FormCol = nullptr, *FontCol = nullptr;
    QPushButton *ChFont = nullptr, *ResetCols = nullptr;
    QLineEdit *ExBox = nullptr;
    QLabel *LastLoadDisp = nullptr, *RunDisp = nullptr;
    QCheckBox *Jotter = nullptr, *Clock = nullptr;
    QListWidget *SList = nullptr;
    QPushButton *AddSch = nullptr, *RemSch = nullptr, *AppSch = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *AboutQD = nullptr, *MoreInfo = nullptr;
    QGroupBox *ScrollBox = nullptr;
    QFrame *ScrPan = nullptr;
    QLabel *Line1 = nullptr, *Line2 = nullptr, *Line3 = nullptr, *Line4 = nullptr, *Line5 = nullptr;
    QPushButton *StartScroll = nullptr;
    QLineEdit *CurLine = nullptr;
    QPlainTextEdit *InfMem = nullptr, *BetaMem = nullptr;
    QStringList ScrMem;

    QTimer *Timer3 = nullptr, *ScrollTimer = nullptr;

    QMenu *QPrefsMen = nullptr, *AddRemMen = nullptr;
    QAction *JotOn = nullptr, *JotOff = nullptr, *ClockOn = nullptr, *ClockOff = nullptr, *QuitMen = nullptr;
    QAction *StartAtLogin = nullptr;
    QAction *MRemMess = nullptr, *MChMess = nullptr, *MAddMenu = nullptr, *KeyMenu = nullptr, *Quit = nullptr;

    TAF *AF = nullptr;

    // Runs an event handler inside the error guard.
    template <class F>
    bool guard(F &&handler);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildTodayPage();
    void buildAddRemPage();
    void buildPrefsPage();
    void buildInfoPage();
    void buildMenus();
    void setTabCycle();
    void connectHandlers();
    // Extra set-up of each concern, in its own file.
    void setupCommands();
    void setupAppearance();
    void setupPrefs();
    // The settings as the controls show them, and back onto the controls.
    qd::PrefsState currentPrefs() const;
    void showPrefs(const qd::PrefsState &state);
    int chosenScheme();
    void setupInfo();
    void setupAutostart();
    void setupKeys();
    void FormCreate();
    void quitNow();
    // Before a quit that the user asked for, once its saves are done.
    void tellOfWaitingPrintout();
    void openDialog(const QString &caption, const qd::DialogFill &fill, bool focusText);

    // What the session tells.
    void dateChanged(QDate date) override;
    void messagesRead(const qd::DayMessages &day) override;
    void dayCounted(const qd::DayMessages &day) override;
    void prefsRead(const qd::PrefsState &state) override;
    void jotterRead(const QString &text) override;
    void schemesRead(const QStringList &names) override;
    void appearanceToSpread() override { UDAll(); }
    void messageStored(int rawLine) override;

    qd::Session &m_session;
    TMFServices m_services;
    bool m_endedAtStart = false;
    bool m_quitting = false;
    bool m_shown = false;

    // Appearance: the six values as one set, shown on their three holders.
    qd::Appearance m_look;
    std::optional<qint32> pickColour();
    void chooseColourFor(qint32 qd::Appearance::*value);
    // The choosers open at what was last chosen in them in this run.
    QColor m_chooserColour = QColor(0, 0, 0);
    QFont m_chooserFont = QFont(qd::WindowFontName, 8);
};

#include "Guard.h"

template <class F>
bool TMF::guard(F &&handler)
{
    return qd::guarded(prompter(), std::forward<F>(handler));
}
