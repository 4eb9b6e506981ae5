#pragma once
// The main window. One class spread over several files by concern:
//   TMF_layout.cpp      controls, pages and menus
//   TMF_startup.cpp     start-up sequence, PrepExit and the three ways to quit
//   TMF_clock.cpp       the once-a-second clock tick
//   TMF_messages.cpp    ReadM / WriteM
//   TMF_calendar.cpp    the calendar panel
//   TMF_commands.cpp    Add, Change, Remove and the key to the dates
//   TMF_appearance.cpp  font, colours and UDAll
//   TMF_prefs.cpp       preferences, jotter and scheme files, schemes
//   TMF_print.cpp       the printout
//   TMF_info.cpp        the Information page and its scroller
#include "DateForms.h"
#include "MessageHost.h"
#include "ColourValue.h"
#include "Appearance.h"
#include "PrefsFile.h"
#include "MonthCal.h"
#include "RawLines.h"
#include "Seams.h"
#include "PrintSeam.h"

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
    QString dataDir;           // folder of the four data files
    QStringList arguments;     // command-line arguments after the program name
    QLocale locale;            // date, time and name forms
    std::function<void()> endProcess; // ends the process at once with exit code 0
};

class TMF : public QWidget, public MessageHost {
    Q_OBJECT
public:
    explicit TMF(const TMFServices &services, QWidget *parent = nullptr);
    ~TMF() override;

    // True when a command-line option ended the program during start-up.
    bool endedAtStart() const { return m_endedAtStart; }
    void attachDialog(TAF *dialog) { AF = dialog; }

    // Shared operations, called by name.
    void ReadM();
    void WriteM();
    void ReadP();
    void WriteP();
    void ReadJ();
    void WriteJ();
    void ReadS();
    void WriteS();
    void UDAll();
    void PrepExit();
    void CalChange();

    // Event handlers.
    void Timer3Timer();
    void DecMonthClick();
    void IncMonthClick();
    void DecYearClick();
    void IncYearClick();
    void TodayButClick();
    void ShowCalClick();
    void AddMClick();
    void ChangeMClick();
    void RemoveMClick();
    void AMListClick();
    void ToggleKeyClick();
    void QuitClick();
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

    // The raw message index of the selected display line, or -1.
    int selectedRecord() const;

    const qd::DateForms &forms() const override { return m_forms; }
    void storeMessage(int insLine, const QString &record) override;
    void reloadMessages() override;
    int messageCount() const override { return TotMess; }
    void showMainWindow() override;
    qd::Clock &clock() const { return *m_services.clock; }
    qd::Prompter &prompter() const { return *m_services.prompter; }
    QString filePath(const QString &name) const;

    // Lists and counters.
    qd::RawLines AMListI;
    QStringList TodayTexts; // the texts shown in TMMem, one per message
    int TotMess = 0;
    int TodMessTot = 0;
    QStringList SListI;
    int SchCount = 0;
    quint16 RunTimes = 0;
    QString PassiveDate;

    // The appearance as the files store it. The example box holds the font
    // and the page colour, the window the form colour, the jotter its own;
    // these keep the numbers, so a system colour (negative) stays a number.
    QString FontName = QStringLiteral("MS Sans Serif");
    int FontSize = 8;
    qint32 FontColour = qd::SysWindowText;
    qint32 PageColour = qd::SysWindow;
    qint32 FormColour = qd::SysButtonFace;
    qint32 JotColour = qd::SysWindow;
    // A colour value as the running style shows it.
    QColor shownColour(qint32 value) const;

    // Controls, reached by name as the dialog and the tests need them.
    QTabWidget *Page = nullptr;
    QWidget *Today = nullptr, *AddRemTab = nullptr, *PrefsTab = nullptr, *InfoTab = nullptr;
    QPlainTextEdit *Jot = nullptr;

    QPlainTextEdit *TMMem = nullptr;
    QFrame *InfoPan = nullptr;
    QLabel *DateShowing = nullptr, *CalDateDisp = nullptr, *TotMessDisp = nullptr, *TodMessTotDisp = nullptr;
    QLabel *TimeDisp = nullptr, *DayDisp = nullptr, *DateDisp = nullptr;
    QFrame *CalVis = nullptr;
    QLabel *MonthNameDisp = nullptr, *Label4 = nullptr, *Label5 = nullptr, *CurDateDisp = nullptr, *DayNameDisp = nullptr;
    qd::MonthCal *Cal = nullptr;
    QPushButton *DecMonth = nullptr, *IncMonth = nullptr, *DecYear = nullptr, *IncYear = nullptr;
    QPushButton *TodayBut = nullptr, *PrintBut = nullptr, *ShowCal = nullptr;

    QListView *AMList = nullptr;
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
    QAction *MRemMess = nullptr, *MChMess = nullptr, *MAddMenu = nullptr, *KeyMenu = nullptr, *Quit = nullptr;

    TAF *AF = nullptr;

    // Runs an event handler inside the error guard.
    template <class F>
    bool guard(F &&handler);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildTodayPage();
    void buildAddRemPage();
    void buildPrefsPage();
    void buildInfoPage();
    void buildMenus();
    void connectHandlers();
    // Extra set-up of each concern, in its own file.
    void setupCommands();
    void setupAppearance();
    void setupPrefs();
    void writeSchemes(const QStringList &lines);
    qd::PrefsState currentPrefs() const;
    void setupInfo();
    void FormCreate();
    void quitNow();
    void setFilled(QWidget *w, const QColor &c);
    // Message commands: write a new raw list (restored on failure) and open the dialog.
    void writeMessages(const QStringList &lines);
    void openDialog(const QString &caption, bool focusText);

    TMFServices m_services;
    qd::DateForms m_forms;
    bool m_endedAtStart = false;
    bool m_quitting = false;

    // Which files this run has read completely. A file that was not (start-up
    // stopped before its reader, or a read failed) is never written back.
    bool m_messLoaded = false;
    bool m_prefLoaded = false;
    bool m_jotLoaded = false;
    bool m_schLoaded = false;
    // The scheme file's bytes as read or last saved: an unchanged list is
    // written back as exactly these.
    QByteArray m_schAsRead;

    // Appearance: the six values as one set, shown on their three holders.
    qd::Appearance look() const;
    void setLook(const qd::Appearance &a);
    void showLook();
    std::optional<qint32> pickColour();
    void chooseColourFor(qint32 &value);
    // The choosers open at what was last chosen in them in this run.
    QColor m_chooserColour = QColor(0, 0, 0);
    QFont m_chooserFont = QFont(QStringLiteral("MS Sans Serif"), 8);

    // The jotter refuses characters its file cannot hold where they come in.
    QString jotText() const;
    void refuseUnstorableJot();
    int m_jotFrom = -1, m_jotTo = -1;
};

#include "Guard.h"

template <class F>
bool TMF::guard(F &&handler)
{
    return qd::guarded(prompter(), std::forward<F>(handler));
}
