// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences file: reading any file either applies it or stops with the
// integer conversion error; what was read and written at quit reads back as
// the same settings, and writing those again gives the same bytes.
#include "FuzzSupport.h"

#include "Convert.h"
#include "Error.h"
#include "PrefsFile.h"
#include "TextFile.h"

namespace {

const char *const UpperKeys[] = {"CLOCK", "JOTTER", "CALON", "FONT", "FONTSIZE", "FONTCOL", "PAGECOL",
                                 "FORMCOL", "JOTCOL", "RUNTIMES", "LASTLOADED", "PASSIVEDATE"};

bool isKey(const QString &line)
{
    for (const char *k : UpperKeys) {
        if (line == QLatin1String(k))
            return true;
    }
    return false;
}

bool read(const QString &file, qd::PrefsState &state)
{
    try {
        qd::readPrefsLines(qd::loadPrefsFile(file, state.runTimes), state);
        return true;
    } catch (const QuilldayError &e) {
        FUZZ_CHECK(e.text().endsWith(QStringLiteral("' is not a valid integer value")) && e.text().startsWith(QLatin1Char('\'')),
                    "reading stopped with an unexpected error", e.text());
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::path(QStringLiteral("QDPFile.Txt"));
    fuzz::putFile(file, data, size);

    qd::PrefsState s;
    if (!read(file, s))
        return 0;

    // The quit stores the values as read; the date and time texts come from
    // the file too, so that they vary.
    const QString today = s.passiveDate;
    const QString lastLoaded = s.lastLoadDisp ? s.lastLoadDisp->mid(11) : QStringLiteral("14:05:31 on 15/12/1998");
    const QStringList lines = qd::writePrefsLines(s, lastLoaded, today);
    // A value line that is itself a key in capitals is compared with the keys
    // after its own, so such a file does not read back as written; that is
    // how the file has always been read.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && isKey(lines[i]) && isKey(qd::asciiUpper(lines[i - 1])))
            return 0;
    }
    qd::savePrefsFile(file, lines);
    const QByteArray first = fuzz::fileBytes(file);

    qd::PrefsState t;
    FUZZ_CHECK(read(file, t), "the file written at quit does not read");
    FUZZ_CHECK(t.clock == s.clock && t.jotter == s.jotter && t.calOn == s.calOn, "switches changed");
    FUZZ_CHECK(t.look == s.look, "appearance changed", fuzz::shown(s.look.fontName) + QStringLiteral(" / ") + fuzz::shown(t.look.fontName));
    FUZZ_CHECK(t.runTimes == quint16(s.runTimes + 1), "run counter did not count one run",
                QStringLiteral("%1 then %2").arg(s.runTimes).arg(t.runTimes));
    FUZZ_CHECK(t.passiveDate == today, "PassiveDate changed", fuzz::shown(today) + QStringLiteral(" became ") + fuzz::shown(t.passiveDate));
    FUZZ_CHECK(t.lastLoadDisp == QStringLiteral("Last quit: ") + lastLoaded, "LastLoaded changed");
    FUZZ_CHECK(t.runDisp == qd::runDispText(t.runTimes), "RunDisp caption wrong");

    t.runTimes = s.runTimes;
    qd::savePrefsFile(file, qd::writePrefsLines(t, lastLoaded, today));
    FUZZ_CHECK(fuzz::fileBytes(file) == first, "writing the same settings twice gives different files");
    return 0;
}
