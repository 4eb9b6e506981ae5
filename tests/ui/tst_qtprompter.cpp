// SPDX-License-Identifier: GPL-3.0-or-later
// The real boxes behind the prompter seam: the error box, the notice, the two
// questions, the input box and the font chooser, as they open. Each box is looked at from
// inside its own event loop (title, icon, text and its format, buttons,
// which button Enter and Escape press) and then answered the way a user
// would: a button, Enter, Escape, or closing it by its title bar.
#include "PlainWidgets.h"
#include "QtSeams.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using qd::Prompter;
using qd::QtPrompter;

Q_DECLARE_METATYPE(Prompter::Question)

namespace {

enum class Answer { Enter, Escape, Close, Click };

// Hands the first modal box of kind Box that opens to act, from within the
// box's own event loop. A box that the answer did not close is closed all
// the same, so that a fault fails the case instead of hanging it.
template <class Box>
class WhenOpen {
public:
    explicit WhenOpen(std::function<void(Box *)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<Box *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            m_opened = true;
            m_act(box);
            if (box->isVisible()) {
                m_leftOpen = true;
                static_cast<QDialog *>(box)->done(QDialog::Rejected);
            }
        });
        m_poll.start();
    }
    bool opened() const { return m_opened; }
    bool leftOpen() const { return m_leftOpen; }

private:
    std::function<void(Box *)> m_act;
    QTimer m_poll;
    bool m_opened = false;
    bool m_leftOpen = false;
};

// What a message box showed.
struct Seen {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // as they stand, left to right
    QString enterPresses, escapeButton;
    QString pressed; // the button the answer pressed
};

QString caption(const QAbstractButton *button) { return button ? button->text() : QStringLiteral("<none>"); }

QList<QAbstractButton *> buttonsLeftToRight(QWidget *box)
{
    QList<QAbstractButton *> buttons = box->findChild<QDialogButtonBox *>()->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
    return buttons;
}

// The push button Enter presses: the dialog's default button at that moment.
QString enterButton(QWidget *box)
{
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->isDefault() && button->isVisible())
            return button->text();
    return QStringLiteral("<none>");
}

void answer(QWidget *box, Answer how, const QString &button)
{
    switch (how) {
    case Answer::Enter: QTest::keyClick(box, Qt::Key_Return); break;
    case Answer::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
    case Answer::Close: box->close(); break;
    case Answer::Click:
        for (QAbstractButton *b : buttonsLeftToRight(box))
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        break;
    }
}

// Looks at the message box that opens, then answers it.
std::unique_ptr<WhenOpen<QMessageBox>> inspectAndAnswer(Seen &seen, Answer how, const QString &button = QString())
{
    return std::make_unique<WhenOpen<QMessageBox>>([&seen, how, button](QMessageBox *box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.icon = box->icon();
        for (QAbstractButton *b : buttonsLeftToRight(box))
            seen.buttons << b->text();
        seen.enterPresses = enterButton(box);
        seen.escapeButton = caption(box->escapeButton());
        answer(box, how, button);
        seen.pressed = caption(box->clickedButton());
    });
}

// Markup and an ampersand that a rich-text label would eat or turn bold.
const QString Markup = QStringLiteral("Could not save <b>/tmp/a&b</b>: Disk full");

} // namespace

class TestQtPrompter : public QObject {
    Q_OBJECT
private slots:
    void oneButtonBox_data();
    void oneButtonBox();
    void question_data();
    void question();
    void inputBox_data();
    void inputBox();
    void inputBoxTakesAtMost255Characters();
    void fontChooser_data();
    void fontChooser();
    void boxWhileTheWindowIsHiddenIsCentred();
    void dailyTimeChooser_data();
    void dailyTimeChooser();

private:
    QtPrompter m_prompter;
};

void TestQtPrompter::oneButtonBox_data()
{
    QTest::addColumn<bool>("error"); // else the notice
    QTest::addColumn<int>("how");
    for (const bool error : {true, false}) {
        const char *kind = error ? "error" : "notice";
        QTest::addRow("%s, Enter", kind) << error << int(Answer::Enter);
        QTest::addRow("%s, Escape", kind) << error << int(Answer::Escape);
        QTest::addRow("%s, closed", kind) << error << int(Answer::Close);
        QTest::addRow("%s, OK", kind) << error << int(Answer::Click);
    }
}

// The error box and the notice: the same box but for the icon and the full
// stop after the error's text.
void TestQtPrompter::oneButtonBox()
{
    QFETCH(bool, error);
    QFETCH(int, how);
    Seen seen;
    const auto watch = inspectAndAnswer(seen, Answer(how), QStringLiteral("OK"));
    if (error)
        m_prompter.error(Markup);
    else
        m_prompter.notice(Markup);
    QVERIFY2(watch->opened(), "no box opened");
    QVERIFY2(!watch->leftOpen(), "the answer did not close the box");
    QCOMPARE(seen.title, QStringLiteral("Quillday"));
    QCOMPARE(seen.icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(seen.text, error ? Markup + QLatin1Char('.') : Markup);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, QStringList{"OK"});
    QCOMPARE(seen.enterPresses, QStringLiteral("OK"));
    // Every answer, Escape and closing included, is the one button.
    QCOMPARE(seen.pressed, QStringLiteral("OK"));
}

void TestQtPrompter::question_data()
{
    QTest::addColumn<Prompter::Question>("kind");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("yes"); // the button Enter presses
    QTest::addColumn<QString>("no");  // the one Escape presses
    const struct {
        const char *name;
        Prompter::Question kind;
        const char *yes, *no;
    } kinds[] = {{"yes/no", Prompter::Question::YesNo, "&Yes", "&No"}, {"OK/Cancel", Prompter::Question::OkCancel, "OK", "Cancel"}};
    for (const auto &k : kinds) {
        const QString yes = QString::fromLatin1(k.yes), no = QString::fromLatin1(k.no);
        QTest::addRow("%s, %s", k.name, k.yes) << k.kind << int(Answer::Click) << yes << true << yes << no;
        QTest::addRow("%s, %s", k.name, k.no) << k.kind << int(Answer::Click) << no << false << yes << no;
        QTest::addRow("%s, Enter", k.name) << k.kind << int(Answer::Enter) << QString() << true << yes << no;
        QTest::addRow("%s, Escape", k.name) << k.kind << int(Answer::Escape) << QString() << false << yes << no;
        QTest::addRow("%s, closed", k.name) << k.kind << int(Answer::Close) << QString() << false << yes << no;
    }
}

void TestQtPrompter::question()
{
    QFETCH(Prompter::Question, kind);
    QFETCH(int, how);
    QFETCH(QString, button);
    QFETCH(bool, result);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    const bool yesNo = kind == Prompter::Question::YesNo;
    const QString text = QStringLiteral("Really delete message \"<i>tea</i> & cake\" ?");
    Seen seen;
    const auto watch = inspectAndAnswer(seen, Answer(how), button);
    QCOMPARE(m_prompter.ask(kind, text), result);
    QVERIFY2(watch->opened(), "no box opened");
    QVERIFY2(!watch->leftOpen(), "the answer did not close the box");
    QCOMPARE(seen.title, yesNo ? QStringLiteral("Information") : QStringLiteral("Confirm"));
    QCOMPARE(seen.icon, yesNo ? QMessageBox::Information : QMessageBox::Question);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, QStringList({yes, no}));
    QCOMPARE(seen.enterPresses, yes);
    QCOMPARE(seen.escapeButton, no);
    QCOMPARE(seen.pressed, result ? yes : no);
}

void TestQtPrompter::inputBox_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("taken");
    QTest::newRow("OK") << int(Answer::Click) << "OK" << true;
    QTest::newRow("Enter") << int(Answer::Enter) << QString() << true;
    QTest::newRow("Cancel") << int(Answer::Click) << "Cancel" << false;
    QTest::newRow("Escape") << int(Answer::Escape) << QString() << false;
    QTest::newRow("closed") << int(Answer::Close) << QString() << false;
}

void TestQtPrompter::inputBox()
{
    QFETCH(int, how);
    QFETCH(QString, button);
    QFETCH(bool, taken);
    QString title, prompt, initial;
    QStringList buttons;
    WhenOpen<QInputDialog> watch([&](QInputDialog *box) {
        title = box->windowTitle();
        prompt = box->findChild<QLabel *>()->text();
        auto *edit = box->findChild<QLineEdit *>();
        initial = edit->text();
        for (QAbstractButton *b : buttonsLeftToRight(box))
            buttons << b->text();
        // The user types over the initial text.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Dawn"));
        answer(box, Answer(how), button);
    });
    const std::optional<QString> got = m_prompter.input(QStringLiteral("Add scheme"), QStringLiteral("Please enter a name for your scheme..."),
                                                        QStringLiteral("Old name"));
    QVERIFY2(watch.opened(), "no box opened");
    QVERIFY2(!watch.leftOpen(), "the answer did not close the box");
    QCOMPARE(title, QStringLiteral("Add scheme"));
    QCOMPARE(prompt, QStringLiteral("Please enter a name for your scheme..."));
    QCOMPARE(initial, QStringLiteral("Old name"));
    QCOMPARE(buttons, QStringList({"OK", "Cancel"}));
    QCOMPARE(got.has_value(), taken);
    if (taken)
        QCOMPARE(*got, QStringLiteral("Dawn"));
}

void TestQtPrompter::inputBoxTakesAtMost255Characters()
{
    WhenOpen<QInputDialog> watch([](QInputDialog *box) {
        QTest::keyClicks(box->findChild<QLineEdit *>(), QString(300, QLatin1Char('x')));
        answer(box, Answer::Enter, QString());
    });
    const std::optional<QString> got = m_prompter.input(QStringLiteral("Add scheme"), QStringLiteral("Name"), QString());
    QVERIFY(watch.opened());
    QVERIFY(got.has_value());
    QCOMPARE(*got, QString(255, QLatin1Char('x')));
}

void TestQtPrompter::fontChooser_data()
{
    QTest::addColumn<QString>("face");    // the font the chooser is given
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("shown");   // the face it opens on
    QTest::addColumn<QString>("typedFace"); // typed into its list of faces
    QTest::addColumn<int>("typedSize");   // typed as the size; 0: none
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("gotFace");
    QTest::addColumn<int>("gotPoints");
    QTest::addColumn<int>("samplePixels"); // the sample at the end, 120 pixels per inch

    // The window's face is not on the system: the chooser shows the face
    // that stands in for it, and gives back its name while the user keeps it.
    QTest::newRow("the window's face, OK at once") << "MS Sans Serif" << 8 << "Liberation Sans" << "" << 0 << true
                                                   << "MS Sans Serif" << 8 << 13;
    QTest::newRow("the window's face, another size") << "MS Sans Serif" << 8 << "Liberation Sans" << "" << 36 << true
                                                     << "MS Sans Serif" << 36 << 60;
    QTest::newRow("the window's face, another face") << "MS Sans Serif" << 8 << "Liberation Sans" << "DejaVu Serif" << 12
                                                     << true << "DejaVu Serif" << 12 << 20;
    QTest::newRow("a face on the system") << "DejaVu Sans" << 12 << "DejaVu Sans" << "" << 0 << true << "DejaVu Sans" << 12
                                          << 20;
    QTest::newRow("Cancel") << "MS Sans Serif" << 8 << "Liberation Sans" << "DejaVu Serif" << 20 << false << "" << 0 << 33;
}

// The font chooser opens on the face it is given, through the face that
// stands in for it, and its sample shows the size as the windows draw it.
void TestQtPrompter::fontChooser()
{
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(QString, shown);
    QFETCH(QString, typedFace);
    QFETCH(int, typedSize);
    QFETCH(bool, ok);
    QFETCH(QString, gotFace);
    QFETCH(int, gotPoints);
    QFETCH(int, samplePixels);
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QD_CANNOT_RUN("Liberation Sans is not installed (scripts/setup.sh installs fonts-liberation)");
    // The window's face is known by its stand-in once the windows' font was made.
    (void)qd::windowFont();

    QString openedOn;
    int openedAt = 0, firstSample = 0, lastSample = 0;
    WhenOpen<QFontDialog> watch([&](QFontDialog *box) {
        openedOn = box->currentFont().family();
        openedAt = box->currentFont().pointSize();
        QLineEdit *sample = nullptr;
        for (QGroupBox *group : box->findChildren<QGroupBox *>())
            if (group->title() == QStringLiteral("Sample"))
                for (QLineEdit *line : group->findChildren<QLineEdit *>())
                    if (line->isVisible())
                        sample = line;
        QVERIFY(sample);
        firstSample = QFontInfo(sample->font()).pixelSize();
        if (!typedFace.isEmpty()) {
            // The list of faces, as the user types into it.
            for (QListView *list : box->findChildren<QListView *>())
                if (list->currentIndex().data().toString() == openedOn)
                    QTest::keyClicks(list, typedFace);
            QCOMPARE(box->currentFont().family(), typedFace);
        }
        if (typedSize > 0) {
            for (QLineEdit *edit : box->findChildren<QLineEdit *>())
                if (edit != sample && edit->text() == QString::number(points)) {
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::number(typedSize));
                }
            QCOMPARE(box->currentFont().pointSize(), typedSize);
        }
        lastSample = QFontInfo(sample->font()).pixelSize();
        answer(box, ok ? Answer::Enter : Answer::Escape, QString());
    });
    const std::optional<QFont> got = m_prompter.chooseFont(QFont(face, points));
    QVERIFY2(watch.opened(), "no chooser opened");
    QVERIFY2(!watch.leftOpen(), "the answer did not close the chooser");
    QCOMPARE(openedOn, shown);
    QCOMPARE(openedAt, points);
    QCOMPARE(firstSample, qd::layoutPixels(points));
    QCOMPARE(lastSample, samplePixels);
    QCOMPARE(got.has_value(), ok);
    if (ok) {
        QCOMPARE(got->family(), gotFace);
        QCOMPARE(got->pointSize(), gotPoints);
    }
}

// A box raised while the window it belongs to is not on the screen yet (an
// error during the start-up) stands in the middle of the screen, as the
// others stand in the middle of their window.
void TestQtPrompter::boxWhileTheWindowIsHiddenIsCentred()
{
    QWidget window;
    window.setGeometry(0, 0, 592, 430);
    QtPrompter prompter;
    prompter.setParentWidget(&window);
    QRect frame, area;
    WhenOpen<QMessageBox> watch([&](QMessageBox *box) {
        QVERIFY(QTest::qWaitForWindowExposed(box));
        frame = box->frameGeometry();
        area = box->screen()->availableGeometry();
        answer(box, Answer::Enter, QString());
    });
    prompter.error(QStringLiteral("'x' is not a valid integer value"));
    QVERIFY2(watch.opened(), "no box opened");
    const QPoint off = frame.center() - area.center();
    QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
             qPrintable(QStringLiteral("the box's middle %1,%2 off the screen's").arg(off.x()).arg(off.y())));
}

void TestQtPrompter::dailyTimeChooser_data()
{
    QTest::addColumn<QTime>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("offEnabled");
    QTest::addColumn<QString>("got"); // "cancel", "off" or HH:mm
    QTest::newRow("none set: typed, Enter") << QTime() << "07:30" << int(Answer::Enter) << QString() << false << "07:30";
    QTest::newRow("the time set, OK") << QTime(8, 15) << QString() << int(Answer::Click) << "OK" << true << "08:15";
    QTest::newRow("Turn off") << QTime(8, 15) << QString() << int(Answer::Click) << "Turn &off" << true << "off";
    QTest::newRow("Escape") << QTime(8, 15) << "07:30" << int(Answer::Escape) << QString() << true << "cancel";
    QTest::newRow("closed") << QTime() << QString() << int(Answer::Close) << QString() << false << "cancel";
}

void TestQtPrompter::dailyTimeChooser()
{
    QFETCH(QTime, current);
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, button);
    QFETCH(bool, offEnabled);
    QFETCH(QString, got);
    QString title, label, shownTime;
    QStringList buttons;
    bool focused = false, offOn = false;
    WhenOpen<QDialog> watch([&](QDialog *box) {
        title = box->windowTitle();
        label = box->findChild<QLabel *>()->text();
        auto *edit = box->findChild<QTimeEdit *>(QStringLiteral("DailyTime"));
        shownTime = edit->text();
        // The time takes the keys first (the focus once the chooser is active).
        focused = box->focusWidget() == edit;
        for (QAbstractButton *b : buttonsLeftToRight(box))
            buttons << b->text();
        offOn = box->findChild<QPushButton *>(QStringLiteral("DailyOff"))->isEnabled();
        if (!typed.isEmpty())
            QTest::keyClicks(edit, typed);
        answer(box, Answer(how), button);
    });
    const std::optional<qd::DailyTimeChoice> chosen = m_prompter.chooseDailyTime(current);
    QVERIFY2(watch.opened(), "no chooser opened");
    QVERIFY2(!watch.leftOpen(), "the answer did not close the chooser");
    QCOMPARE(title, QStringLiteral("Daily reminder"));
    QCOMPARE(label, QStringLiteral("Remind me each day &at:"));
    QCOMPARE(shownTime, current.isValid() ? current.toString(QStringLiteral("HH:mm")) : QStringLiteral("09:00"));
    QVERIFY(focused);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "OK", "Turn &off"}));
    QCOMPARE(offOn, offEnabled);
    const QString result = !chosen ? QStringLiteral("cancel")
                         : chosen->off ? QStringLiteral("off")
                                       : chosen->at.toString(QStringLiteral("HH:mm"));
    QCOMPARE(result, got);
}

QD_TEST_MAIN(QApplication, TestQtPrompter)
#include "tst_qtprompter.moc"
