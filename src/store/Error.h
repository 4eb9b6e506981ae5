// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one error type. Anything that goes wrong while an event is
// handled is raised as a QuilldayError carrying the text the user will see;
// the guard around every handler shows it in the error box.
#include <QString>
#include <cstring>
#include <exception>

class QuilldayError : public std::exception {
public:
    explicit QuilldayError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

namespace qd {

// The system's text for an error number, as the error texts show it.
inline QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace qd
