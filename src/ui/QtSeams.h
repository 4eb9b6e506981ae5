// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Seams.h"

namespace qd {

// The working implementations behind Seams.h: the clock reads the system's local time, and the
// prompter puts up modal Qt dialogs, so each of its calls returns only once the user has answered.
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class QtPrompter : public Prompter {
public:
    void error(const QString &text) override;
    void notice(const QString &text) override;
    bool ask(Question kind, const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QColor> chooseColour(const QColor &initial) override;
    std::optional<QFont> chooseFont(const QFont &initial) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &initial) override;
    std::optional<DailyTimeChoice> chooseDailyTime(QTime current) override;

private:
    // Null when no window is active and the parent is unset or not visible.
    QWidget *owner() const;
};

} // namespace qd
