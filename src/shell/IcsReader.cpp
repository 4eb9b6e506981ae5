// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcsReader.h"

#include "Error.h"

#include <QStringDecoder>

namespace qd {

namespace {

// Turns the bytes of an iCalendar file into a tree of components. readIcs() drives it: unfold()
// joins the continued lines that physicalLines() cut, parseLine() splits a joined line into name,
// parameters and value, and BEGIN and END move components on and off a stack. A line that does not
// read stops nothing: the innermost open component keeps the first such fault as its own. Names
// are upper-cased on the way in and the lookups compare them exactly, so callers ask in upper
// case. Values stay raw bytes until textValue() decodes one.
struct ContentLine {
    QByteArray text;
    int line;
};

// The content lines: a line break followed by a blank or a tab continues the
// line before it (RFC 5545, 3.1). CR LF ends a line, and so does a lone LF,
// which many writers use.
std::vector<ContentLine> unfold(QByteArrayView bytes)
{
    std::vector<ContentLine> lines;
    int physical = 0;
    for (const QByteArrayView line : physicalLines(bytes)) {
        // Empty and continued lines count too, so the number kept with a content line is its place
        // in the file.
        ++physical;
        // The joining is done on bytes, before any decoding, so a UTF-8 character cut in two by a
        // fold is whole again. A blank-led first line has nothing to continue and stays a line,
        // which parseLine() then refuses.
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back().text += line.sliced(1);
        else if (!line.isEmpty())
            lines.push_back({line.toByteArray(), physical});
    }
    return lines;
}

QByteArray upper(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    }
    return out;
}

// name *(";" param) ":" value, where a parameter value in quotes may hold
// ";", ":" and ",". nullopt for a line of another shape.
std::optional<IcsProperty> parseLine(const ContentLine &cl)
{
    const QByteArray &t = cl.text;
    IcsProperty p;
    p.line = cl.line;
    qsizetype i = 0;
    auto nameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    while (i < t.size() && nameChar(t[i]))
        ++i;
    if (i == 0)
        return std::nullopt;
    p.name = upper(QByteArrayView(t).first(i));
    while (i < t.size() && t[i] == ';') {
        const qsizetype start = ++i;
        while (i < t.size() && nameChar(t[i]))
            ++i;
        // Refuses an empty parameter name, as in "X;=1:v", and a parameter without "=".
        if (i == start || i >= t.size() || t[i] != '=')
            return std::nullopt;
        const QByteArray name = upper(QByteArrayView(t).sliced(start, i - start));
        ++i;
        QByteArray value;
        // Several values, each quoted or not, divided by commas.
        for (;;) {
            if (i < t.size() && t[i] == '"') {
                const qsizetype close = t.indexOf('"', i + 1);
                if (close < 0)
                    return std::nullopt;
                // The quotes go and the dividing commas stay: "a:b","c" becomes a:b,c, where a
                // comma from inside quotes looks like a dividing one.
                value += QByteArrayView(t).sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < t.size() && t[i] != ';' && t[i] != ':' && t[i] != ',')
                    ++i;
                value += QByteArrayView(t).sliced(start, i - start);
            }
            if (i < t.size() && t[i] == ',') {
                value += ',';
                ++i;
                continue;
            }
            break;
        }
        p.parameters.emplace_back(name, value);
    }
    // Text after a closing quote, as in X;A="b"c:d, ends up here too and makes the line
    // unreadable.
    if (i >= t.size() || t[i] != ':')
        return std::nullopt;
    p.value = t.mid(i + 1);
    return p;
}

} // namespace

std::optional<QByteArray> IcsProperty::parameter(const char *wanted) const
{
    for (const auto &[name, value] : parameters) {
        if (name == wanted)
            return value;
    }
    return std::nullopt;
}

const IcsProperty *IcsComponent::property(const char *wanted) const
{
    for (const IcsProperty &p : properties) {
        if (p.name == wanted)
            return &p;
    }
    return nullptr;
}

std::vector<const IcsProperty *> IcsComponent::all(const char *wanted) const
{
    std::vector<const IcsProperty *> out;
    for (const IcsProperty &p : properties) {
        if (p.name == wanted)
            out.push_back(&p);
    }
    return out;
}

std::vector<QByteArrayView> physicalLines(QByteArrayView bytes)
{
    // The byte order mark would otherwise stand before the first BEGIN, whose name would not read.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The elements are views into the bytes passed in, which must outlive them.
    std::vector<QByteArrayView> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        // A line end at the very end of the file gives no further empty line: pos is then the
        // size.
        pos = end + 1;
    }
    return lines;
}

std::vector<IcsComponent> readIcs(const QByteArray &bytes)
{
    std::vector<IcsComponent> top;
    // The components open at this point, innermost last; each is moved into
    // its parent (or the top) at its END.
    std::vector<IcsComponent> open;
    auto close = [&top, &open] {
        // Taken off the stack first, so that open.back() below is the parent.
        IcsComponent done = std::move(open.back());
        open.pop_back();
        (open.empty() ? top : open.back().children).push_back(std::move(done));
    };
    for (const ContentLine &cl : unfold(bytes)) {
        const std::optional<IcsProperty> p = parseLine(cl);
        if (!p) {
            if (!open.empty() && !open.back().fault)
                open.back().fault = QStringLiteral("line %1 is no iCalendar content line").arg(cl.line);
            continue;
        }
        if (p->name == "BEGIN") {
            open.push_back(IcsComponent{upper(p->value), p->line, {}, {}, std::nullopt});
        } else if (p->name == "END") {
            const QByteArray name = upper(p->value);
            // An END that closes an outer component closes the inner ones
            // first, each marked as cut short.
            bool known = false;
            for (const IcsComponent &c : open)
                known = known || c.name == name;
            if (!known) {
                if (!open.empty() && !open.back().fault)
                    open.back().fault = QStringLiteral("line %1 ends %2, which is not open").arg(p->line).arg(QString::fromLatin1(name));
                continue;
            }
            // The check above ensures that this ends with a component still open. For
            // BEGIN:VEVENT, BEGIN:VALARM, END:VEVENT, the VALARM gets the fault and the VEVENT
            // closes without one.
            while (open.back().name != name) {
                if (!open.back().fault)
                    open.back().fault = QStringLiteral("line %1 ends %2 before its END:%3")
                                            .arg(p->line)
                                            .arg(QString::fromLatin1(name), QString::fromLatin1(open.back().name));
                close();
            }
            close();
        } else if (!open.empty()) {
            open.back().properties.push_back(*p);
        }
    }
    while (!open.empty()) {
        if (!open.back().fault)
            open.back().fault = QStringLiteral("the file ends before END:%1").arg(QString::fromLatin1(open.back().name));
        close();
    }
    bool calendar = false;
    // Looks at the top level alone: a VEVENT outside a VCALENDAR does not make the file a
    // calendar.
    for (const IcsComponent &c : top)
        calendar = calendar || c.name == "VCALENDAR";
    if (!calendar)
        throw QuilldayError(QStringLiteral("no iCalendar data (BEGIN:VCALENDAR) in it"));
    return top;
}

QString textValue(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last byte escapes nothing and is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            out += (c == 'n' || c == 'N') ? '\n' : c;
        } else {
            out += value[i];
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(out);
}

} // namespace qd
