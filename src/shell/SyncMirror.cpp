// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncMirror.h"

#include "Charset.h"
#include "ConflictCopies.h"
#include "Constants.h"
#include "Error.h"
#include "ExportTarget.h"
#include "FileStamp.h"
#include "IcsExport.h"
#include "IcsImport.h"
#include "IcsReader.h"
#include "MessageFile.h"
#include "RecordUid.h"
#include "Rule.h"
#include "RuleExtras.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>

namespace qd {

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

QByteArray hashOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2s_128).toHex();
}

bool startsWithWord(QByteArrayView line, QByteArrayView word)
{
    return line.size() >= word.size() && line.first(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// A component as the file holds it, from its BEGIN line (from 1) to its
// END, each line with CR LF; last gets the END's line.
QByteArray rawComponent(const std::vector<QByteArrayView> &lines, int begin, int *last)
{
    QByteArray out;
    int depth = 0;
    for (size_t i = size_t(begin - 1); i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        out += line;
        out += "\r\n";
        *last = int(i) + 1;
        if (startsWithWord(line, "BEGIN:"))
            ++depth;
        else if (startsWithWord(line, "END:") && --depth == 0)
            break;
    }
    return out;
}

// What an event says, whatever order the writer gave its properties and the
// parts of its RRULE; without the stamps a client renews on every save.
QByteArray canonicalOf(const IcsComponent &c)
{
    static const QByteArrayList stamps{"DTSTAMP", "LAST-MODIFIED", "CREATED", "SEQUENCE"};
    QByteArrayList properties;
    for (const IcsProperty &p : c.properties) {
        if (stamps.contains(p.name))
            continue;
        QByteArrayList parameters;
        for (const auto &[name, value] : p.parameters)
            parameters << name + '=' + value;
        std::sort(parameters.begin(), parameters.end());
        QByteArray value = p.value;
        if (p.name == "RRULE") {
            QByteArrayList parts = value.toUpper().split(';');
            std::sort(parts.begin(), parts.end());
            value = parts.join(';');
        }
        properties << p.name + ';' + parameters.join(';') + ':' + value;
    }
    std::sort(properties.begin(), properties.end());
    QByteArrayList children;
    for (const IcsComponent &child : c.children)
        children << canonicalOf(child);
    std::sort(children.begin(), children.end());
    return "BEGIN:" + c.name + '\n' + properties.join('\n') + '\n' + children.join() + "END:" + c.name + '\n';
}

std::optional<QString> faultIn(const IcsComponent &c)
{
    if (c.fault)
        return QStringLiteral("line %1: %2").arg(c.line).arg(*c.fault);
    for (const IcsComponent &child : c.children) {
        if (std::optional<QString> fault = faultIn(child))
            return fault;
    }
    return std::nullopt;
}

// The events of one UID in a calendar (a repeating event with changed
// occurrences has several).
struct Item {
    QByteArray uid;
    QByteArray raw; // its events as the file holds them
    int line = 0;   // of its first BEGIN:VEVENT
    int components = 0;
    QString summary;
    int sequence = 0; // SEQUENCE, the revision its writer counts
    std::optional<QString> record; // the message it gives, without uid=; none when refused
    QString refusal;
    int refusalLine = 0;
    // The same for two events that give the same message, whatever their
    // lines; for an event that gives none, the same for the same values.
    QByteArray meaning;
    QByteArray canonical;
};

struct Calendar {
    std::vector<Item> items; // in the order of the file
    QHash<QByteArray, size_t> byUid;
    QByteArray others; // every component but the events, as the file holds them
    std::vector<SyncOutcome::Problem> problems;

    const Item *find(const QByteArray &uid) const
    {
        const auto it = byUid.constFind(uid);
        return it == byUid.cend() ? nullptr : &items[*it];
    }
};

Calendar readCalendar(const QByteArray &bytes, const DateForms &forms, const QString &name)
{
    Calendar cal;
    const std::vector<IcsComponent> top = readIcs(bytes);
    for (const IcsComponent &c : top) {
        if (const std::optional<QString> fault = faultIn(c))
            throw QuilldayError(QStringLiteral("it is not an iCalendar file read whole (%1)").arg(*fault));
    }
    const IcsImport imported = importIcs(top, forms);
    QHash<int, QString> recordAt;
    for (const ImportedEvent &e : imported.records)
        recordAt.insert(e.line, e.record);
    // What an event means, in date texts of no locale's: a sync run with
    // another locale than the last sees the same meanings.
    static const DateForms plain = DateForms::fromLocale(QLocale::c());
    QHash<int, QByteArray> meaningAt;
    for (const ImportedEvent &e : importIcs(top, plain).records)
        meaningAt.insert(e.line, "R" + encodeText(e.record));
    const std::vector<QByteArrayView> lines = physicalLines(bytes);

    std::vector<std::pair<int, int>> spans; // of each item's components
    for (const IcsComponent &calendar : top) {
        for (const IcsComponent &c : calendar.children) {
            int last = c.line;
            const QByteArray raw = rawComponent(lines, c.line, &last);
            const IcsProperty *uidProperty = c.name == "VEVENT" ? c.property("UID") : nullptr;
            if (c.name != "VEVENT" || !uidProperty || uidProperty->value.isEmpty()) {
                // Kept as it is; an event without a UID is not one a calendar
                // can sync either.
                if (c.name == "VEVENT")
                    cal.problems.push_back({name + QLatin1Char(':') + QString::number(c.line),
                                            c.property("SUMMARY") ? textValue(c.property("SUMMARY")->value) : QString(),
                                            QStringLiteral("the event has no UID: it stays in the file as it is")});
                cal.others += raw;
                continue;
            }
            const QByteArray &uid = uidProperty->value;
            auto found = cal.byUid.constFind(uid);
            if (found == cal.byUid.cend()) {
                found = cal.byUid.insert(uid, cal.items.size());
                Item item;
                item.uid = uid;
                item.line = c.line;
                item.summary = c.property("SUMMARY") ? textValue(c.property("SUMMARY")->value) : QString();
                item.sequence = c.property("SEQUENCE") ? c.property("SEQUENCE")->value.toInt() : 0;
                item.record = recordAt.contains(c.line) ? std::optional<QString>(recordAt.value(c.line)) : std::nullopt;
                cal.items.push_back(item);
                spans.emplace_back(c.line, last);
            }
            Item &item = cal.items[*found];
            item.raw += raw;
            item.canonical += canonicalOf(c);
            ++item.components;
            spans[*found].second = std::max(spans[*found].second, last);
        }
    }
    for (size_t i = 0; i < cal.items.size(); ++i) {
        Item &item = cal.items[i];
        if (item.components > 1) {
            item.record.reset();
            item.refusal = QStringLiteral("the event has changed occurrences (RECURRENCE-ID): a message has one rule");
            item.refusalLine = item.line;
        } else if (!item.record) {
            for (const RefusedEvent &r : imported.refused) {
                if (r.line >= spans[i].first && r.line <= spans[i].second) {
                    item.refusal = r.reason;
                    item.refusalLine = r.line;
                    break;
                }
            }
        }
        item.meaning = item.record && meaningAt.contains(item.line) ? hashOf(meaningAt.value(item.line))
                                                                    : hashOf("?" + item.canonical);
    }
    return cal;
}

// What the sync file held after the last sync, by UID: the hash of the
// message's line then ("-" for an event that is no message), the event's
// meaning, and whether the event was this side's change that the other side
// had not taken yet.
struct Held {
    QByteArray record;
    QByteArray meaning;
    bool pending = false;
};
const QByteArray NoMessage = "-";
const QByteArray StateHeader = "Quillday sync state 1";

struct State {
    QHash<QByteArray, Held> held;
    QByteArray written; // which file the sync file was after the last sync (identityOf)
};

QByteArray pathLine(const char *key, const QString &path) { return key + (' ' + QFileInfo(path).absoluteFilePath().toUtf8()); }

// The file itself rather than its bytes: vdirsyncer writes the file anew
// on every sync, also with the same bytes, so a file that is still the one
// written last has not been synced since.
QByteArray identityOf(const FileStamp &stamp)
{
    return "written " + (stamp.exists ? QByteArray::number(stamp.device) + ' ' + QByteArray::number(stamp.inode) + ' ' +
                                            QByteArray::number(stamp.modifiedNs)
                                      : QByteArray("none"));
}

// The state for this pair of files; nothing when there is none, or it is
// another pair's or unreadable (then nothing is deleted, and a change on both
// sides keeps both versions).
State readState(const QString &statePath, const QString &messagePath, const QString &syncFile)
{
    State state;
    const FileStamp stamp = currentStamp(statePath);
    if (!stamp.exists)
        return state;
    const QByteArrayList lines = stamp.bytes.split('\n');
    if (lines.size() < 4 || lines[0].trimmed() != StateHeader || lines[1].trimmed() != pathLine("messages", messagePath) ||
        lines[2].trimmed() != pathLine("sync-file", syncFile))
        return state;
    state.written = lines[3].trimmed();
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QByteArrayList parts = lines[i].trimmed().split(' ');
        if (parts.size() != 4)
            continue;
        state.held.insert(parts[3], {parts[1], parts[2], parts[0] == "+"});
    }
    return state;
}

// "QDMFile (removed by sync 2026-12-21 14.05).Txt" beside the message file.
QString keptName(const QString &messagePath, const char *what, const QDateTime &now, int number = 1)
{
    const QFileInfo info(messagePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString kept = QStringLiteral("%1 (%2 %3)").arg(base, QLatin1StringView(what),
                                                    now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")));
    if (number > 1)
        kept += QStringLiteral(" (%1)").arg(number);
    return info.dir().filePath(kept + suffix);
}

QByteArray linesAsFile(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

// The fields after a record's text that are no rule's: its uid= among them.
QByteArray otherFieldsOf(QByteArrayView line)
{
    const std::optional<QByteArrayView> further = viewRecord(line).further();
    return further ? otherFields(*further) : QByteArray();
}

// Our event as a revision after theirs. vdirsyncer, having put the
// server's version of an event changed on both sides into the file, still
// counts the file's earlier version as synced: the same event written back
// would never be sent.
QByteArray withSequence(const QByteArray &raw, int sequence)
{
    const qsizetype end = raw.lastIndexOf("END:VEVENT");
    return raw.left(end) + "SEQUENCE:" + QByteArray::number(sequence) + "\r\n" + raw.mid(end);
}

QStringList decodeLines(const QList<QByteArray> &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QByteArray &line : lines)
        out << decodeLine(line);
    return out;
}

QByteArray freshUid(QByteArrayView line, qsizetype index)
{
    return hashOf(line.toByteArray() + '#' + QByteArray::number(index)) + "@quillday";
}

// The UIDs of an export's events, in order.
QByteArrayList uidsInOrder(const QByteArray &export_)
{
    QByteArrayList uids;
    for (const QByteArrayView line : physicalLines(export_)) {
        if (line.startsWith("UID:"))
            uids << line.sliced(4).toByteArray();
    }
    return uids;
}

} // namespace

QString checkedSyncFile(const QString &file, const QString &dataDir)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Written anew at every sync: never over a data file or beside them.
    if (!dataDir.isEmpty()) {
        if (const std::optional<QString> why = whyNotAnExportTarget(absolute, dataDir))
            throw QuilldayError(QStringLiteral("The sync file %1: %2").arg(QDir::toNativeSeparators(absolute), *why));
    }
    return absolute;
}

QString syncStatePath(const QString &syncFile) { return syncFile + QStringLiteral(".quillday-state"); }

SyncOutcome syncMirror(const QString &messagePath, const QString &syncFile, const DateForms &forms, const QDateTime &now)
{
    SyncOutcome out;
    const QString statePath = syncStatePath(syncFile);
    const QString syncName = QFileInfo(syncFile).fileName();
    // As far back as the export goes by default.
    const QDate from(std::max(1, now.toLocalTime().date().year() - 1), 1, 1);

    const FileStamp messageStamp = currentStamp(messagePath);
    const RawLines read = messageStamp.exists ? RawLines::fromFileBytes(messageStamp.bytes) : RawLines();
    const FileStamp syncStamp = currentStamp(syncFile);
    Calendar theirs;
    if (syncStamp.exists && !syncStamp.bytes.trimmed().isEmpty()) {
        try {
            theirs = readCalendar(syncStamp.bytes, forms, syncName);
        } catch (const QuilldayError &e) {
            throw QuilldayError(QStringLiteral("%1: %2. Nothing was changed").arg(shown(syncFile), e.text()));
        }
    }
    out.problems = theirs.problems;
    const State last = readState(statePath, messagePath, syncFile);
    const QHash<QByteArray, Held> &held = last.held;
    const bool emptied = theirs.items.empty();
    out.syncFileWasEmpty = emptied && std::any_of(held.cbegin(), held.cend(), [](const Held &h) { return h.record != NoMessage; });
    // The file was written anew since the last pull (vdirsyncer synced): a
    // change of this side's that the file still holds as written has reached
    // the other side.
    const bool syncedSince = last.written != identityOf(syncStamp);
    auto heldMessage = [&held](const QByteArray &uid) -> const Held * {
        const auto it = held.constFind(uid);
        return it != held.cend() && it->record != NoMessage ? &*it : nullptr;
    };

    // Identities first: each message that becomes an event keeps the UID of
    // its field; one without (or with a UID an earlier message has) gets the
    // UID of an event of the other side that gives the same record, else the
    // one the export derives from its bytes.
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < read.size(); ++i)
        lines << read.bytes(i).toByteArray();
    QSet<QByteArray> ownUids;
    for (const QByteArray &line : lines) {
        if (const std::optional<QByteArray> uid = recordUid(line))
            ownUids.insert(*uid);
    }
    std::map<QByteArray, QByteArrayList> unclaimed; // the other side's new events, by their record
    for (const Item &e : theirs.items) {
        if (e.record && !ownUids.contains(e.uid) && !heldMessage(e.uid) && !whyNoRecordUid(e.uid))
            unclaimed[encodeText(*e.record)] << e.uid;
    }
    {
        const IcsCalendar first = exportIcs(RawLines(decodeLines(lines)), forms, now, from);
        const QByteArrayList exported = uidsInOrder(first.bytes);
        QSet<QByteArray> used;
        qsizetype next = 0;
        size_t leftOut = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (leftOut < first.leftOut.size() && first.leftOut[leftOut] == i) {
                ++leftOut;
                continue;
            }
            const QByteArray derived = exported.value(next++);
            const std::optional<QByteArray> own = recordUid(lines[i]);
            if (own && !used.contains(*own)) {
                used.insert(*own);
                continue;
            }
            QByteArray uid = own ? freshUid(lines[i], i) : derived;
            if (!own) {
                QByteArrayList &same = unclaimed[lines[i]];
                if (!same.isEmpty())
                    uid = same.takeFirst();
            }
            if (used.contains(uid) || uid.isEmpty())
                uid = freshUid(lines[i], i);
            lines[i] = withUid(lines[i], uid);
            used.insert(uid);
        }
    }

    RawLines identified(decodeLines(lines));
    const IcsCalendar exported = exportIcs(identified, forms, now, from);
    const Calendar ours = readCalendar(exported.bytes, forms, QString());
    QHash<QByteArray, qsizetype> recordOf;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QByteArray> uid = recordUid(lines[i]); uid && !recordOf.contains(*uid))
            recordOf.insert(*uid, i);
    }

    std::vector<std::optional<QByteArray>> result(lines.begin(), lines.end()); // nullopt: removed
    QList<QByteArray> appended;
    std::map<qsizetype, QByteArray> otherVersionOf; // their version of a message kept as the file has it
    QList<QByteArray> otherVersionsAdded;            // of messages removed here
    QList<QByteArray> removedLines;
    QByteArray events;
    QByteArray entries;
    auto keep = [&](const QByteArray &uid, const QByteArray &raw, const QByteArray &record, const QByteArray &meaning,
                    bool pending = false) {
        events += raw;
        entries += (pending ? "+ " : "= ") + record + ' ' + meaning + ' ' + uid + "\r\n";
        ++out.events;
    };
    auto problem = [&](const Item &e, const QString &reason) {
        out.problems.push_back({syncName + QLatin1Char(':') + QString::number(e.refusalLine ? e.refusalLine : e.line),
                                e.summary, reason});
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QByteArray> uidField = recordUid(lines[i]);
        if (!uidField || recordOf.value(*uidField) != i)
            continue;
        const QByteArray &uid = *uidField;
        const Item *mine = ours.find(uid); // none for a message due on no date; null once written
        const Item *e = theirs.find(uid);
        const Held *before = heldMessage(uid);
        const QByteArray lineHash = hashOf(lines[i]);
        // A change sent that the other side had not taken is still this
        // side's change.
        const bool changedHere = !before || before->record != lineHash || before->pending;
        if (e) {
            const bool changedThere = !before || before->meaning != e->meaning;
            if (mine && mine->meaning == e->meaning) {
                // In step: the event stays as the other side has it.
                keep(uid, e->raw, lineHash, e->meaning, before && before->pending && !syncedSince);
                continue;
            }
            if (!changedHere && changedThere) {
                if (e->record) {
                    const QByteArray changed = encodeText(*e->record) + otherFieldsOf(lines[i]);
                    result[size_t(i)] = changed;
                    out.changed << decodeLine(changed);
                    keep(uid, e->raw, hashOf(changed), e->meaning);
                } else {
                    problem(*e, QStringLiteral("changed in the calendar as no rule of Quillday's can say (%1); the "
                                               "message stays as it was")
                                    .arg(e->refusal));
                    keep(uid, e->raw, lineHash, e->meaning);
                }
                continue;
            }
            if (changedThere) {
                // Changed on both sides: the message file's version wins.
                ++out.conflicts;
                if (mine) {
                    keep(uid, withSequence(mine->raw, e->sequence + 1), lineHash, mine->meaning, true);
                    mine = nullptr;
                }
                if (e->record)
                    otherVersionOf[i] = encodeText(*e->record);
                else
                    problem(*e, QStringLiteral("changed on both sides; the calendar's version cannot be a message "
                                               "(%1): the message file's is kept")
                                    .arg(e->refusal));
            }
        } else if (before && !emptied) {
            if (!changedHere) {
                // Deleted on the other side.
                result[size_t(i)].reset();
                removedLines << lines[i];
                out.removed << decodeLine(lines[i]);
                continue;
            }
            out.problems.push_back({syncName, decodeLine(viewRecord(lines[i]).text()),
                                    QStringLiteral("deleted in the calendar, but changed here since: kept, and sent "
                                                   "to the calendar again")});
        }
        if (mine)
            keep(uid, mine->raw, lineHash, mine->meaning, true);
    }

    for (const Item &e : theirs.items) {
        if (recordOf.contains(e.uid))
            continue;
        const auto before = held.constFind(e.uid);
        const bool known = before != held.cend();
        if (known && before->record != NoMessage) {
            // Removed here since the last sync: the removal goes to the
            // calendar, and a change made there meanwhile is kept aside.
            if (before->meaning != e.meaning) {
                ++out.conflicts;
                if (e.record)
                    otherVersionsAdded << encodeText(*e.record);
                else
                    problem(e, QStringLiteral("removed here and changed in the calendar; that version cannot be a "
                                              "message (%1)")
                                   .arg(e.refusal));
            }
            continue;
        }
        const std::optional<QString> noUid = whyNoRecordUid(e.uid);
        if (e.record && !noUid) {
            const QByteArray line = withUid(encodeText(*e.record), e.uid);
            appended << line;
            out.added << decodeLine(line);
            keep(e.uid, e.raw, hashOf(line), e.meaning);
            continue;
        }
        // It stays in the file as the other side wrote it; told once, and
        // again when it changes.
        if (!known || before->meaning != e.meaning)
            problem(e, noUid ? *noUid : e.refusal);
        keep(e.uid, e.raw, NoMessage, e.meaning);
    }

    QList<QByteArray> finalLines;
    QList<QByteArray> conflictLines;
    for (size_t i = 0; i < result.size(); ++i) {
        if (!result[i])
            continue;
        finalLines << *result[i];
        const auto other = otherVersionOf.find(qsizetype(i));
        conflictLines << (other != otherVersionOf.end() ? other->second : *result[i]);
    }
    finalLines += appended;
    conflictLines += appended;
    conflictLines += otherVersionsAdded;
    if (finalLines.size() > MaxMessages)
        throw QuilldayError(QStringLiteral("The message file would hold %1 messages, more than the %2 it can hold. "
                                           "Nothing was changed")
                                .arg(finalLines.size())
                                .arg(MaxMessages));

    // Nothing is removed before its line is kept; the other version is kept
    // before the message file's replaces it.
    if (!removedLines.isEmpty()) {
        out.removedFile = keptName(messagePath, "removed by sync", now);
        const FileStamp kept = currentStamp(out.removedFile);
        if (kept.exists)
            saveFile(out.removedFile, bytesWithLinesAdded(kept.bytes, removedLines), kept);
        else
            saveFile(out.removedFile, linesAsFile(removedLines), kept);
    }
    if (!otherVersionOf.empty() || !otherVersionsAdded.isEmpty()) {
        for (int number = 1;; ++number) {
            out.conflictCopy = keptName(messagePath, "sync conflict", now, number);
            if (!QFileInfo::exists(out.conflictCopy) && !QFileInfo(out.conflictCopy).isSymLink())
                break;
        }
        saveFile(out.conflictCopy, linesAsFile(conflictLines), FileStamp::absent());
    }
    QList<QByteArray> readLines;
    for (qsizetype i = 0; i < read.size(); ++i)
        readLines << read.bytes(i).toByteArray();
    if (finalLines != readLines) {
        RawLines next(decodeLines(finalLines));
        next.keepTailOf(read);
        saveMessageFile(messagePath, next, -1, &messageStamp);
        out.messageFileWritten = true;
    }

    const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillday//Quillday " + Version.toLatin1() +
                                "//EN\r\n" + theirs.others + events + "END:VCALENDAR\r\n";
    FileStamp written = syncStamp;
    if (!syncStamp.exists || syncStamp.bytes != calendar) {
        const QString folder = QFileInfo(syncFile).absolutePath();
        if (!QDir().mkpath(folder))
            throw QuilldayError(QStringLiteral("Could not create the folder %1").arg(shown(folder)));
        written = saveFile(syncFile, calendar, syncStamp);
        out.syncFileWritten = true;
    }
    out.syncFileStamp = written;
    const QByteArray state = StateHeader + "\r\n" + pathLine("messages", messagePath) + "\r\n" +
                             pathLine("sync-file", syncFile) + "\r\n" + identityOf(written) + "\r\n" + entries;
    const FileStamp stateStamp = currentStamp(statePath);
    if (!stateStamp.exists || stateStamp.bytes != state)
        saveFile(statePath, state);
    return out;
}

} // namespace qd
