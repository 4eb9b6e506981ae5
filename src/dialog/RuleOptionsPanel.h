// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of the message dialog below its controls, shown by its More
// button: the options of the richer rules (the week of the month, a repeat
// from a first date, an end date, notice days ahead and a counted
// anniversary). It shows what a record holds and gives back what the user
// chose; which options a kind takes and what is stored are the core's
// (RuleOptions.h).
#include "RuleOptions.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

class RuleOptionsPanel : public QFrame {
    Q_OBJECT
public:
    explicit RuleOptionsPanel(QWidget *parent = nullptr);

    // The options as the record holds them, for a rule of kind; dates that
    // the record leaves open start on the dialog's date. The date edits take
    // the locale's date form.
    void showStored(const qd::StoredExtras &stored, qd::RuleKind kind, QDate dialogDate, const QString &dateFormat);
    // Only the options that kind takes can be changed.
    void followKind(qd::RuleKind kind);
    // The options as the enabled controls show them.
    qd::RuleExtras chosen() const;
    // The controls in their keyboard order.
    QList<QWidget *> keyboardOrder() const;

private:
    void updateEnabled();
    void setUnits(const std::vector<qd::EveryUnit> &units);

    qd::RuleKind m_kind = qd::RuleKind::Once;
    bool m_keptAsStored = false;
    QComboBox *m_weekOfMonth = nullptr;
    QCheckBox *m_repeat = nullptr;
    QSpinBox *m_every = nullptr;
    QComboBox *m_unit = nullptr;
    QCheckBox *m_fromOn = nullptr;
    QDateEdit *m_from = nullptr;
    QCheckBox *m_untilOn = nullptr;
    QDateEdit *m_until = nullptr;
    QSpinBox *m_notice = nullptr;
    QCheckBox *m_sinceOn = nullptr;
    QSpinBox *m_since = nullptr;
    QLabel *m_keptNote = nullptr;
};
