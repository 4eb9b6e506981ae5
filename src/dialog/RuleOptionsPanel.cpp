// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleOptionsPanel.h"

#include "PlainWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>

using namespace qd;

namespace {

// Shows a record's rule options as controls and reads them back, with the enabled state of each
// control deciding what counts. showStored loads a record and followKind switches the kind; both
// end in updateEnabled, as does a change of a check box or of the week. updateEnabled asks
// optionsFor what the kind takes, refills the unit list and enables the controls to match.
// chosen() then reads the enabled controls only, so a change to the enabling rules also changes
// what is stored.
template <class W>
W *named(W *widget, const char *name, QRect geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// The range is set because a QDateEdit by default begins at 14 September 1752 and would not hold
// an earlier date.
QDateEdit *makeDateEdit(QWidget *parent, const char *name, QRect geometry)
{
    auto *edit = named(new QDateEdit(parent), name, geometry);
    // Every date a record's field can hold.
    edit->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    return edit;
}

QString unitCaption(EveryUnit unit)
{
    switch (unit) {
    case EveryUnit::Days: return QStringLiteral("days");
    case EveryUnit::Weeks: return QStringLiteral("weeks");
    case EveryUnit::Months: return QStringLiteral("months");
    case EveryUnit::Years: return QStringLiteral("years");
    // None is listed in place of a default case, so the compiler can warn when a new unit has no
    // caption.
    case EveryUnit::None: break;
    }
    return QString();
}

// The week of the month by the combo box's row: every week, 1st to 4th, last.
constexpr int WeekRows[] = {0, 1, 2, 3, 4, LastWeekOfMonth};

} // namespace

RuleOptionsPanel::RuleOptionsPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("RuleOptions"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);

    QLabel *weekLabel = makeLabel(this, "WeekLabel", QRect(8, 11, 128, 17), QStringLiteral("Wee&k of the month"));
    m_weekOfMonth = named(new QComboBox(this), "WeekOfMonth", QRect(140, 8, 105, 24));
    // The rows must match WeekRows entry for entry, as the row number is the index into it: row 1,
    // "1st", gives 1, and row 5, "last", gives LastWeekOfMonth.
    m_weekOfMonth->addItems({QStringLiteral("every week"), QStringLiteral("1st"), QStringLiteral("2nd"),
                             QStringLiteral("3rd"), QStringLiteral("4th"), QStringLiteral("last")});
    weekLabel->setBuddy(m_weekOfMonth);

    m_repeat = named(new QCheckBox(QStringLiteral("Re&peat every"), this), "RepeatOn", QRect(8, 38, 128, 21));
    m_every = named(new QSpinBox(this), "EveryCount", QRect(140, 36, 57, 24));
    // Starts at 1 because a count of 0 in the extras means no repeat; the year of m_since starts
    // at 1 for the same reason.
    m_every->setRange(1, MaxEvery);
    m_unit = named(new QComboBox(this), "EveryUnit", QRect(204, 36, 81, 24));

    m_fromOn = named(new QCheckBox(QStringLiteral("&From"), this), "FromOn", QRect(8, 66, 128, 21));
    m_from = makeDateEdit(this, "FromDate", QRect(140, 64, 105, 24));
    m_untilOn = named(new QCheckBox(QStringLiteral("&Until"), this), "UntilOn", QRect(8, 94, 128, 21));
    m_until = makeDateEdit(this, "UntilDate", QRect(140, 92, 105, 24));

    QLabel *noticeLabel = makeLabel(this, "NoticeLabel", QRect(292, 11, 110, 17), QStringLiteral("Notice a&head"));
    m_notice = named(new QSpinBox(this), "NoticeDays", QRect(292, 36, 81, 24));
    m_notice->setRange(0, MaxNotice);
    // Shown in place of the number at the minimum, so 0 reads as "none" and not as "0 days".
    m_notice->setSpecialValueText(QStringLiteral("none"));
    m_notice->setSuffix(QStringLiteral(" days"));
    noticeLabel->setBuddy(m_notice);

    m_sinceOn = named(new QCheckBox(QStringLiteral("Counted &since"), this), "SinceOn", QRect(292, 66, 110, 21));
    m_since = named(new QSpinBox(this), "SinceYear", QRect(292, 92, 81, 24));
    m_since->setRange(1, 9999);

    // As wide as the part: fields kept as stored may be long.
    m_keptNote = named(new QLabel(this), "KeptNote", QRect(8, 120, 390, 17));
    m_keptNote->setTextFormat(Qt::PlainText);
    m_keptNote->hide();

    // Has to come after all the controls are created, since the list holds their pointers as they
    // are now.
    const QList<QWidget *> order = keyboardOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_weekOfMonth, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(m_repeat, &QCheckBox::toggled, this, [this](bool on) {
        // A repeat counts from a first date.
        if (on && !m_fromOn->isChecked())
            m_fromOn->setChecked(true);
        // Ticking From above already updates the controls through its own signal; this call covers
        // a repeat turned off, or turned on with From already ticked.
        updateEnabled();
    });
    for (QCheckBox *box : {m_fromOn, m_untilOn, m_sinceOn})
        connect(box, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    // Nothing has changed yet to send a signal, so this first call fills the empty unit list and
    // sets the enabled states.
    updateEnabled();
}

QList<QWidget *> RuleOptionsPanel::keyboardOrder() const
{
    return {m_weekOfMonth, m_repeat, m_every, m_unit, m_fromOn, m_from, m_untilOn, m_until, m_notice, m_sinceOn, m_since};
}

void RuleOptionsPanel::showStored(const StoredExtras &stored, RuleKind kind, QDate dialogDate,
                                  const QString &dateFormat)
{
    // The kind and the kept flag go first, because changing the controls below sends signals that
    // run updateEnabled, which reads both.
    m_kind = kind;
    m_keptAsStored = stored.keptAsStored();
    // Extras in any state but Valid are shown as default values; those kept as stored appear as
    // text in the note instead.
    const RuleExtras e = stored.state == ExtrasState::Valid ? stored.extras : RuleExtras();
    for (QDateEdit *edit : {m_from, m_until})
        edit->setDisplayFormat(dateFormat);

    // A value not in WeekRows makes the search end at 6, one past the last row, and the box then
    // falls back to row 0, "every week".
    const int week = int(std::find(std::begin(WeekRows), std::end(WeekRows), e.nth) - std::begin(WeekRows));
    m_weekOfMonth->setCurrentIndex(week < int(std::size(WeekRows)) ? week : 0);
    m_repeat->setChecked(e.every > 0);
    m_every->setValue(e.every > 0 ? e.every : 2);
    // The units follow the kind and the week of the month; the record's is
    // picked once they are there.
    updateEnabled();
    if (e.every > 0)
        m_unit->setCurrentIndex(std::max(0, m_unit->findData(int(e.unit))));
    // Must follow the setting of m_repeat, whose handler ticks From when a repeat is turned on;
    // here the box gets the record's own state again.
    m_fromOn->setChecked(e.from.isValid());
    m_from->setDate(e.from.isValid() ? e.from : dialogDate);
    m_untilOn->setChecked(e.until.isValid());
    m_until->setDate(e.until.isValid() ? e.until : dialogDate);
    m_notice->setValue(e.notice);
    m_sinceOn->setChecked(e.since > 0);
    m_since->setValue(e.since > 0 ? e.since : dialogDate.year());

    m_keptNote->setText(m_keptAsStored ? QStringLiteral("Kept as stored: ") + stored.asStored() : QString());
    m_keptNote->setVisible(m_keptAsStored);
    updateEnabled();
}

// Values the new kind does not take stay in their disabled controls, where chosen() passes over
// them.
void RuleOptionsPanel::followKind(RuleKind kind)
{
    m_kind = kind;
    updateEnabled();
}

void RuleOptionsPanel::setUnits(const std::vector<EveryUnit> &units)
{
    // Read before the list is cleared, so that the user's unit can be found again in the new one.
    const QVariant current = m_unit->currentData();
    QList<QVariant> now;
    for (int i = 0; i < m_unit->count(); ++i)
        now << m_unit->itemData(i);
    QList<QVariant> wanted;
    for (EveryUnit unit : units)
        wanted << int(unit);
    // updateEnabled comes here on every change, mostly with the same units; leaving early spares
    // the list a needless refill.
    if (now == wanted)
        return;
    m_unit->clear();
    for (EveryUnit unit : units)
        m_unit->addItem(unitCaption(unit), int(unit));
    // A unit no longer offered gives -1 from findData and so the first row: with weeks chosen and
    // only months and years on offer, months is selected.
    m_unit->setCurrentIndex(std::max(0, m_unit->findData(current)));
}

void RuleOptionsPanel::updateEnabled()
{
    const bool editable = !m_keptAsStored;
    const OfferedOptions offer = optionsFor(m_kind, m_weekOfMonth->currentIndex() > 0);
    setUnits(offer.units);
    m_weekOfMonth->setEnabled(editable && offer.weekOfMonth);
    m_repeat->setEnabled(editable && !offer.units.empty());
    // Depends on the enabled state set just above, so a box that is ticked but not offered does
    // not open the count and the unit.
    const bool repeat = m_repeat->isEnabled() && m_repeat->isChecked();
    m_every->setEnabled(repeat);
    m_unit->setEnabled(repeat);
    m_fromOn->setEnabled(editable);
    m_from->setEnabled(editable && m_fromOn->isChecked());
    m_untilOn->setEnabled(editable);
    m_until->setEnabled(editable && m_untilOn->isChecked());
    m_notice->setEnabled(editable);
    m_sinceOn->setEnabled(editable && offer.countedSince);
    m_since->setEnabled(m_sinceOn->isEnabled() && m_sinceOn->isChecked());
}

// Starts from default extras and fills in only what is enabled, so an unticked box leaves its
// field at the default, and a record kept as stored gives defaults throughout. Whether the panel
// is visible plays no part: options closed with Less still count. With Repeat ticked at 3 weeks
// and From ticked, the result has every 3, unit Weeks and the From date.
RuleExtras RuleOptionsPanel::chosen() const
{
    RuleExtras e;
    if (m_weekOfMonth->isEnabled())
        e.nth = WeekRows[m_weekOfMonth->currentIndex()];
    if (m_every->isEnabled() && m_unit->currentIndex() >= 0) {
        e.every = m_every->value();
        // Turns back the int that setUnits stored as the item's data. The row number would not do,
        // since the rows differ with the units on offer.
        e.unit = EveryUnit(char(m_unit->currentData().toInt()));
    }
    if (m_from->isEnabled())
        e.from = m_from->date();
    if (m_until->isEnabled())
        e.until = m_until->date();
    if (m_notice->isEnabled())
        e.notice = m_notice->value();
    if (m_since->isEnabled())
        e.since = m_since->value();
    return e;
}
