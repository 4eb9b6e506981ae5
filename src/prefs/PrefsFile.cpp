// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrefsFile.h"

#include "Convert.h"
#include "TextFile.h"

namespace qd {

namespace {

enum class Key { Clock, Jotter, CalOn, Font, FontSize, FontCol, PageCol, FormCol, JotCol, RunTimes, LastLoaded, PassiveDate, AtLogin };

struct KeyInfo {
    Key key;
    const char *upper;
    bool flag;
};

// In the order the keys are tested and written.
constexpr KeyInfo Keys[] = {
    {Key::Clock, "CLOCK", true},         {Key::Jotter, "JOTTER", true},     {Key::CalOn, "CALON", true},
    {Key::Font, "FONT", false},          {Key::FontSize, "FONTSIZE", false}, {Key::FontCol, "FONTCOL", false},
    {Key::PageCol, "PAGECOL", false},    {Key::FormCol, "FORMCOL", false},  {Key::JotCol, "JOTCOL", false},
    {Key::RunTimes, "RUNTIMES", false},  {Key::LastLoaded, "LASTLOADED", false},
    {Key::PassiveDate, "PASSIVEDATE", false},
    // Added after the keys above, so that a file read by their rules alone
    // passes over it and its value, and no value line above can be taken for
    // it.
    {Key::AtLogin, "ATLOGIN", false},
};

// The values of "AtLogin" as written; read in any letter case.
QString loginShowsText(LoginShows shows)
{
    switch (shows) {
    case LoginShows::Window: break;
    case LoginShows::Notification: return QStringLiteral("Notification");
    case LoginShows::Both: return QStringLiteral("Both");
    }
    return QStringLiteral("Window");
}

// A value this version does not know (a later one's, or a typing error)
// opens the window, as a file without the key does.
LoginShows loginShowsOf(const QString &value)
{
    for (LoginShows shows : {LoginShows::Notification, LoginShows::Both}) {
        if (asciiUpper(value) == asciiUpper(loginShowsText(shows)))
            return shows;
    }
    return LoginShows::Window;
}

void apply(Key key, const QString &value, PrefsState &s)
{
    switch (key) {
    case Key::Clock: s.clock = true; break;
    case Key::Jotter: s.jotter = true; break;
    case Key::CalOn: s.calOn = true; break;
    case Key::Font: setFontName(s.look, value); break;
    case Key::FontSize: s.look.fontSize = StrToInt(value); break;
    case Key::FontCol: s.look.fontColour = StrToInt(value); break;
    case Key::PageCol: s.look.pageColour = StrToInt(value); break;
    case Key::FormCol: s.look.formColour = StrToInt(value); break;
    case Key::JotCol: s.look.jotColour = StrToInt(value); break;
    case Key::RunTimes:
        // The counter is 16 bits wide: the stored value plus one wraps.
        s.runTimes = quint16(quint32(StrToInt(value)) + 1u);
        s.runDisp = runDispText(s.runTimes);
        break;
    case Key::LastLoaded: s.lastLoadDisp = QStringLiteral("Last quit: ") + value; break;
    case Key::PassiveDate: s.passiveDate = value; break;
    case Key::AtLogin: s.loginShows = loginShowsOf(value); break;
    }
}

} // namespace

QString runDispText(quint16 runTimes)
{
    return QStringLiteral("You have loaded Quillday %1 times.").arg(runTimes);
}

QStringList defaultPrefsLines(quint16 runTimes)
{
    return {QStringLiteral("Jotter"), QStringLiteral("RunTimes"), QString::number(runTimes)};
}

void readPrefsLines(const QStringList &lines, PrefsState &state)
{
    qsizetype next = 0;
    while (next < lines.size()) {
        QString current = asciiUpper(lines[next++]);
        // A value line takes the place of the key it follows and is itself
        // compared with the keys further down, as the file was always read.
        for (const KeyInfo &k : Keys) {
            if (current != QLatin1String(k.upper))
                continue;
            if (!k.flag)
                current = next < lines.size() ? lines[next++] : QString();
            apply(k.key, current, state);
        }
    }
}

QStringList writePrefsLines(const PrefsState &s, const QString &lastLoaded, const QString &today)
{
    QStringList out;
    if (s.clock)
        out << QStringLiteral("Clock");
    if (s.jotter)
        out << QStringLiteral("Jotter");
    if (s.calOn)
        out << QStringLiteral("CalOn");
    out << QStringLiteral("Font") << s.look.fontName.left(MaxFontName)
        << QStringLiteral("FontSize") << QString::number(s.look.fontSize)
        << QStringLiteral("FontCol") << QString::number(s.look.fontColour)
        << QStringLiteral("PageCol") << QString::number(s.look.pageColour)
        << QStringLiteral("FormCol") << QString::number(s.look.formColour)
        << QStringLiteral("JotCol") << QString::number(s.look.jotColour)
        << QStringLiteral("RunTimes") << QString::number(s.runTimes)
        << QStringLiteral("LastLoaded") << lastLoaded
        << QStringLiteral("PassiveDate") << today;
    // Only a choice other than the window: a file of one who never chose
    // stays as every earlier version wrote it.
    if (s.loginShows != LoginShows::Window)
        out << QStringLiteral("AtLogin") << loginShowsText(s.loginShows);
    return out;
}

QStringList loadPrefsFile(const QString &path, quint16 runTimes, FileStamp *stamp)
{
    createIfMissing(path, defaultPrefsLines(runTimes));
    return readTextFile(path, stamp);
}

FileStamp savePrefsFile(const QString &path, const QStringList &lines, const FileStamp *expected)
{
    return writeTextFile(path, lines, expected);
}

} // namespace qd
