// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardStreams.h"

#include "Error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qd {

namespace {

// A standard descriptor that was closed when the program started would go
// to the next file opened, which could then receive the output. It is held
// by /dev/null opened for reading, on which every write fails as it would
// on the closed descriptor.
void holdIfClosed(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
    }
}

} // namespace

StandardStreams::StandardStreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        holdIfClosed(fd);
    m_outFile.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    m_errFile.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    m_out.setDevice(&m_outFile);
    m_err.setDevice(&m_errFile);
    m_outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    m_errIsTerminal = ::isatty(STDERR_FILENO) == 1;
}

std::optional<QString> StandardStreams::finishOutput()
{
    m_out.flush();
    // A write that went to the descriptor itself (the export to "-")
    // reported its own failure.
    if (m_out.status() != QTextStream::Ok)
        return m_outFile.errorString();
    // Some file systems report a failed write only at the close. A
    // descriptor that was closed from the start lost nothing the writes did
    // not already report.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF)
        return systemText(errno);
    return std::nullopt;
}

QString withoutControls(const QString &text)
{
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f);
    };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString shown = text;
    std::replace_if(shown.begin(), shown.end(), control, QChar(QChar::ReplacementCharacter));
    return shown;
}

} // namespace qd
