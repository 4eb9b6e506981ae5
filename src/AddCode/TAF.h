#pragma once
// The message dialog: one new message, or a change of one.
#include "MonthCal.h"
#include "Seams.h"

#include <QWidget>

class MessageHost;

class TAF : public QWidget {
    Q_OBJECT
public:
    TAF(qd::Clock *clock, qd::Prompter *prompter, MessageHost *host, QWidget *parent = nullptr);

private:
    qd::Clock *m_clock;
    qd::Prompter *m_prompter;
    MessageHost *m_host;
};
