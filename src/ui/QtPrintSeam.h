// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "PrintSeam.h"

#include <chrono>

namespace qd {

// The system's default printer: the pages are drawn to PDF with Qt on the
// default paper of the default CUPS queue, handed to the queue through
// libcups, and the job is followed until it is printed, fails, or the time
// allowed runs out, while the event loop keeps running.
class QtPrintSeam : public PrintSeam {
public:
    explicit QtPrintSeam(std::chrono::milliseconds allowed = std::chrono::seconds(30)) : m_allowed(allowed) {}
    void print(const Drawer &draw) override;
    QString queueHoldingPrintout() override;

private:
    std::chrono::milliseconds m_allowed;
    bool m_busy = false;
    // The job being followed and its queue.
    QString m_queue;
    int m_job = 0;
};

} // namespace qd
