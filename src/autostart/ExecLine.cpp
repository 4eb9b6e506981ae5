// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExecLine.h"

#include "Convert.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace qd::autostart {

namespace {

// One argument of an Exec value: as written (quotes included) and as the
// program receives it.
struct ExecToken {
    QString written;
    QString argument;
    // Set by a quote anywhere in the argument. isFieldCode needs it, because "%U" in quotes leaves
    // the same argument text as a bare %U.
    bool quoted = false;
};

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Undoes the escapes of a string value; an unknown escape stays as written.
QString unescapedValue(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and stays, so value[++i] below
        // cannot run past the end.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': text += u' '; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'r': text += u'\r'; break;
        case u'\\': text += u'\\'; break;
        default: text += u'\\'; text += value[i];
        }
    }
    return text;
}

// The arguments of an unescaped Exec value; empty when a quote is not closed.
std::optional<QList<ExecToken>> splitExec(const QString &value)
{
    // Quotes may open and close inside an argument: a"b c"d is one token whose argument is ab cd.
    // An empty pair of quotes still gives a token, with an empty argument.
    QList<ExecToken> tokens;
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n) {
        while (i < n && isSeparator(value[i]))
            ++i;
        if (i == n)
            break;
        ExecToken token;
        const qsizetype start = i;
        while (i < n && !isSeparator(value[i])) {
            if (value[i] != u'"') {
                token.argument += value[i++];
                continue;
            }
            token.quoted = true;
            for (++i;; ++i) {
                if (i == n)
                    return std::nullopt;
                if (value[i] == u'"') {
                    ++i;
                    break;
                }
                // Inside quotes a backslash gives way to the character after it, so \" does not
                // close the quote. Outside quotes it is kept like any other character.
                if (value[i] == u'\\' && i + 1 < n)
                    ++i;
                token.argument += value[i];
            }
        }
        token.written = value.mid(start, i - start);
        tokens << token;
    }
    return tokens;
}

bool isFieldCode(const ExecToken &token)
{
    // %% is not a field code, since its second character is no letter, so mergedExecValue keeps
    // it.
    return !token.quoted && token.argument.size() == 2 && token.argument[0] == u'%' && token.argument[1].isLetter();
}

} // namespace

QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        text.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                text += u'\\';
            text += c;
        }
        text = u'"' + text + u'"';
    }
    // Doubled with or without quotes: % is not among the reserved characters, so /a/50% becomes
    // /a/50%% and stays bare.
    return text.replace(u'%', QStringLiteral("%%"));
}

QString escapedValue(const QString &value)
{
    QString text;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': text += QStringLiteral("\\\\"); break;
        case u'\n': text += QStringLiteral("\\n"); break;
        case u'\t': text += QStringLiteral("\\t"); break;
        case u'\r': text += QStringLiteral("\\r"); break;
        default: text += c;
        }
    }
    return text;
}

QByteArray execValue(const QString &program)
{
    // Two layers: /a$b/q is first quoted as "/a\$b/q", then the value escape doubles the
    // backslash, giving "/a\\$b/q" /P /QNM.
    return escapedValue(execArgument(program) + QStringLiteral(" /P /QNM")).toUtf8();
}

QByteArray mergedExecValue(const QByteArray &existing, const QString &program)
{
    // The layers come off in the reverse of the order execValue puts them on: value escapes first,
    // then quotes.
    const std::optional<QList<ExecToken>> tokens = splitExec(unescapedValue(QString::fromUtf8(existing)));
    if (!tokens)
        return execValue(program);
    const QString fileName = QFileInfo(program).fileName();
    // The first match counts, and the file name alone is enough, so an entry that names the
    // program in another folder gets the new path.
    const auto runs = std::find_if(tokens->begin(), tokens->end(), [&](const ExecToken &t) {
        return t.argument == program || QFileInfo(t.argument).fileName() == fileName;
    });
    if (runs == tokens->end())
        return execValue(program);

    QStringList words;
    for (auto t = tokens->begin(); t != runs; ++t)
        words << t->written;
    words << execArgument(program) << QStringLiteral("/P") << QStringLiteral("/QNM");
    // With program /opt/q, nice -n 5 /old/q /p %U "a b" becomes nice -n 5 /opt/q /P /QNM "a b".
    for (auto t = runs + 1; t != tokens->end(); ++t) {
        const QString upper = asciiUpper(t->argument);
        if (isFieldCode(*t) || upper == u"/P" || upper == u"/QNM" || t->argument.startsWith(QStringLiteral("--")))
            continue;
        words << t->written;
    }
    // The words are in unescaped form, so the value escapes go on once, over the whole line.
    return escapedValue(words.join(u' ')).toUtf8();
}

} // namespace qd::autostart
