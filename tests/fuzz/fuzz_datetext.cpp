// SPDX-License-Identifier: GPL-3.0-or-later
// Date text in the short date forms of every locale Qt knows: a date written
// reads back as the same date, any text either reads as a date that writes
// and reads back the same or raises the conversion error, and what is written
// fits the files' character set.
#include "FuzzSupport.h"

#include "Charset.h"
#include "DateForms.h"
#include "Error.h"

#include <QLocale>
#include <QSet>
#include <vector>

namespace {

const std::vector<qd::DateForms> &allForms()
{
    static const std::vector<qd::DateForms> forms = [] {
        std::vector<qd::DateForms> out{qd::DateForms()};
        QSet<QString> seen;
        const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale &l : locales) {
            const QString key = l.dateFormat(QLocale::ShortFormat) + QChar(0) + l.timeFormat(QLocale::LongFormat);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.push_back(qd::DateForms::fromLocale(l));
        }
        return out;
    }();
    return forms;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    allForms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const std::vector<qd::DateForms> &all = allForms();
    const qd::DateForms &forms = all[(size_t(data[0]) << 8 | data[1]) % all.size()];
    // Years 1 to 9999: the years a four-digit year holds.
    const qint64 first = QDate(1, 1, 1).toJulianDay();
    const qint64 span = QDate(9999, 12, 31).toJulianDay() - first + 1;
    const quint32 pick = quint32(data[2]) << 16 | quint32(data[3]) << 8 | data[4];
    const QDate date = QDate::fromJulianDay(first + qint64(pick) % span);
    const QTime time(data[5] % 24, data[6] % 60, data[7] % 60);
    const QString text = qd::decodeText(QByteArrayView(data + 8, qsizetype(size - 8)));
    const QString format = forms.shortDateFormat();

    const QString written = forms.dateText(date);
    FUZZ_CHECK(qd::fitsCharset(written), "date text does not fit the files", format + QStringLiteral(": ") + fuzz::shown(written));
    const std::optional<QDate> back = forms.parseDate(written);
    FUZZ_CHECK(back && *back == date, "a written date does not read back",
                QStringLiteral("%1: %2 from %3").arg(format, fuzz::shown(written), date.toString(Qt::ISODate)));
    FUZZ_CHECK(qd::fitsCharset(forms.timeText(time)), "time text does not fit the files",
                forms.longTimeFormat() + QStringLiteral(": ") + fuzz::shown(forms.timeText(time)));

    const std::optional<QDate> parsed = forms.parseDate(text);
    if (parsed) {
        FUZZ_CHECK(parsed->isValid() && parsed->year() >= 1 && parsed->year() <= 9999, "parsed an impossible date");
        FUZZ_CHECK(forms.parseDate(forms.dateText(*parsed)) == parsed, "a parsed date does not write and read back",
                    format + QStringLiteral(": ") + fuzz::shown(text));
        FUZZ_CHECK(forms.toDate(text) == *parsed, "toDate differs from parseDate");
    } else {
        bool thrown = false;
        try {
            forms.toDate(text);
        } catch (const QuilldayError &e) {
            thrown = true;
            FUZZ_CHECK(e.text() == QStringLiteral("'") + text + QStringLiteral("' is not a valid date"), "wrong date error", e.text());
        }
        FUZZ_CHECK(thrown, "toDate accepts what parseDate refuses");
    }

    // Any locale format: plain numbers the files can hold, or the fallback.
    const QString numeric = qd::numericDateFormat(text);
    FUZZ_CHECK(qd::fitsCharset(numeric) && numeric.count(QLatin1String("yyyy")) == 1, "numericDateFormat gives an unusable form",
                fuzz::shown(text) + QStringLiteral(" gave ") + fuzz::shown(numeric));
    return 0;
}
