#pragma once
// Which messages fall on a date, and how each is listed.
#include "DateForms.h"
#include "RawLines.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qd {

struct ListedLine {
    QString display;
    int raw; // the line of the message file this display line was built from
};

struct Evaluation {
    std::vector<ListedLine> listed;
    QStringList matches; // texts of the records that fall on the date, in file order
    // Set when a record's parameter did not convert; listing and matching stop
    // at that record, the raw lines themselves are untouched.
    std::optional<QString> error;
    int errorRaw = -1; // the raw line of that record
};

// Deferred leaves every display text empty and only notes the raw line of
// each listed record: a list that shows a few lines at a time builds them
// when asked (displayLine), instead of one text per record on every read.
// None lists nothing: only which records fall on the date (and an error).
enum class Listing { Build, Deferred, None };

Evaluation evaluate(const RawLines &rawLines, QDate date, const DateForms &forms,
                    Listing listing = Listing::Build);
Evaluation evaluate(const QStringList &rawLines, QDate date, const DateForms &forms,
                    Listing listing = Listing::Build);
// The same over the message file at path, read block by block without
// keeping its lines; with enough set, reading stops once that many records
// fell on the date (the rest of the file unread, its errors unknown).
// Throws QuilldayError when the file cannot be read.
Evaluation evaluateFile(const QString &path, QDate date, const DateForms &forms, Listing listing = Listing::None,
                        qsizetype enough = -1);

// The display line of one record, or nullopt for a record of unknown kind.
// Throws QuilldayError when an "M" or "Y" parameter does not convert.
std::optional<QString> displayLine(QByteArrayView rawLine, const DateForms &forms);
std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms);

} // namespace qd
