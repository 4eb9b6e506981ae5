// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's standard output and error as the commands write them:
// UTF-8 text streams straight onto the descriptors (the text stream keeps
// the only buffer), so that a failed write, flush or close is seen and its
// reason kept. Qt Core and POSIX only.
#include <QFile>
#include <QString>
#include <QTextStream>
#include <optional>

namespace qd {

class StandardStreams {
public:
    StandardStreams();
    StandardStreams(const StandardStreams &) = delete;
    StandardStreams &operator=(const StandardStreams &) = delete;

    QTextStream &out() { return m_out; }
    QTextStream &err() { return m_err; }
    bool outIsTerminal() const { return m_outIsTerminal; }
    bool errIsTerminal() const { return m_errIsTerminal; }

    // Writes what standard output still holds and closes it: the system's
    // reason when that or any write before failed, else nothing.
    std::optional<QString> finishOutput();

private:
    QFile m_outFile, m_errFile;
    QTextStream m_out, m_err;
    bool m_outIsTerminal = false, m_errIsTerminal = false;
};

// A text as a terminal may be given it: control characters (but the tab),
// which could move the cursor or start an escape sequence, become U+FFFD.
QString withoutControls(const QString &text);

} // namespace qd
