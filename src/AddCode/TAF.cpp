#include "TAF.h"

#include "MessageHost.h"

TAF::TAF(qd::Clock *clock, qd::Prompter *prompter, MessageHost *host, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_clock(clock)
    , m_prompter(prompter)
    , m_host(host)
{
    setObjectName(QStringLiteral("AF"));
}
