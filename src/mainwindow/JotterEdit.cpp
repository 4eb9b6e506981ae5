// SPDX-License-Identifier: GPL-3.0-or-later
#include "JotterEdit.h"

#include "Charset.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Set on a block that is a piece going on the line of the block before it.
constexpr int PieceProperty = QTextFormat::UserProperty + 1;

bool goesOn(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(PieceProperty);
}

void markPiece(QTextBlockFormat &format, bool piece)
{
    if (piece)
        format.setProperty(PieceProperty, true);
    else
        format.clearProperty(PieceProperty);
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Why the file cannot hold a text that is to go in, or nothing. Line breaks
// of every kind go in as line ends.
std::optional<QString> unstorable(QString text)
{
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    return qd::whyUnstorable(text, qd::FieldUse::FreeText);
}

// Whether a plain text box types the key's text: the rule Qt applies to a
// key that is no editing key.
bool typesText(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    if (e->modifiers() == Qt::ControlModifier || e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return false; // shortcuts: Ctrl+Z brings the character Ctrl-Z, and undoes
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// The lines of a text, divided where Qt divides a pasted text: at CR LF, CR,
// LF and the paragraph separator.
template <class F>
void forEachLine(QStringView text, F &&lineDone)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator)
            continue;
        lineDone(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lineDone(text.sliced(start));
}

// Where the piece of a line that starts at `from` ends: before a run without
// a blank grows past MaxRun, or after MaxPiece characters; there, after the
// last blank of the piece's second half when it has one, so that words stay
// whole.
qsizetype pieceEnd(QStringView line, qsizetype from)
{
    const qsizetype limit = qMin(line.size(), from + JotterEdit::MaxPiece);
    qsizetype run = 0, afterBlank = -1;
    qsizetype end = limit;
    for (qsizetype i = from; i < limit; ++i) {
        if (isBlank(line[i])) {
            run = 0;
            afterBlank = i + 1;
        } else if (++run > JotterEdit::MaxRun) {
            end = i;
            break;
        }
    }
    if (end == limit && limit < line.size() && afterBlank > from + JotterEdit::MaxPiece / 2)
        end = afterBlank;
    if (end < line.size() && end > from + 1 && line[end - 1].isHighSurrogate())
        --end; // never between the halves of a character
    return end;
}

struct Piece {
    QString text;
    bool goesOn; // on the line of the piece before it
};

// Where the first piece of a line ends; a line no longer than MaxRun is
// always one piece, and most lines are.
qsizetype firstPieceEnd(QStringView line)
{
    return line.size() > JotterEdit::MaxRun ? pieceEnd(line, 0) : line.size();
}

// The lines of a text in [from, to), its line ends each turned into a line
// separator, in one copy.
QString joinedLines(const QChar *from, const QChar *to)
{
    QString out(to - from, Qt::Uninitialized);
    QChar *o = out.data();
    for (const QChar *p = from; p < to; ++p) {
        if (*p == u'\r') {
            *o++ = QChar::LineSeparator;
            if (p + 1 < to && p[1] == u'\n')
                ++p;
        } else if (*p == u'\n' || *p == QChar::ParagraphSeparator) {
            *o++ = QChar::LineSeparator;
        } else {
            *o++ = *p;
        }
    }
    out.truncate(o - out.data());
    return out;
}

// How a text is to be shown: its number of lines, and whether one of them
// is to be shown in pieces.
struct TextShape {
    qsizetype lines = 0;
    bool inPieces = false;
};

TextShape shapeOf(QStringView text)
{
    TextShape shape;
    forEachLine(text, [&](QStringView line) {
        ++shape.lines;
        shape.inPieces = shape.inPieces || firstPieceEnd(line) < line.size();
    });
    return shape;
}

// A text of very many short lines, none to be shown in pieces, as the
// blocks piecesOf groups it in, made one plain text in a single pass: the
// lines of a block divided by line separators, the blocks by line feeds.
// The mark after a line is set once the next line shows whether it still
// fits the block.
QString groupedText(QStringView text)
{
    // A line end takes one character or two, its mark one.
    QString out(text.size(), Qt::Uninitialized);
    QChar *const begin = out.data();
    QChar *o = begin;
    QChar *mark = nullptr; // after the line before the one being read
    const QChar *lineFrom = begin;
    qsizetype groupedLines = 0, groupedChars = 0;
    auto lineDone = [&] {
        const qsizetype length = o - lineFrom;
        if (groupedLines > 0 && groupedLines < JotterEdit::GroupLines
            && groupedChars + 1 + length <= JotterEdit::MaxPiece) {
            *mark = QChar::LineSeparator;
            groupedChars += 1 + length;
            ++groupedLines;
        } else {
            if (mark)
                *mark = u'\n';
            groupedChars = length;
            groupedLines = 1;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator) {
            *o++ = c;
            continue;
        }
        lineDone();
        mark = o;
        *o++ = u'\n';
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineFrom = o;
    }
    lineDone();
    out.truncate(o - begin);
    return out;
}

// The blocks a text is shown in: one a line; a long line in pieces; with very
// many lines, up to GroupLines short lines to a block, divided by line
// separators, which the file holds as line ends like any other line break.
QList<Piece> piecesOf(QStringView text, qsizetype lines)
{
    const bool group = lines > JotterEdit::ManyLines;

    QList<Piece> out;
    // The lines gathered for the next block: from the start of the first to
    // the end of the last, as they stand in the text.
    const QChar *groupFrom = nullptr, *groupTo = nullptr;
    qsizetype groupedLines = 0, groupedChars = 0;
    auto endGroup = [&] {
        if (groupedLines > 0)
            out.append({joinedLines(groupFrom, groupTo), false});
        groupedLines = 0;
    };
    forEachLine(text, [&](QStringView line) {
        qsizetype end = firstPieceEnd(line);
        if (end < line.size()) {
            endGroup();
            out.append({line.first(end).toString(), false});
            while (end < line.size()) {
                const qsizetype from = end;
                end = pieceEnd(line, from);
                out.append({line.sliced(from, end - from).toString(), true});
            }
            return;
        }
        if (group && groupedLines > 0 && groupedLines < JotterEdit::GroupLines
            && groupedChars + 1 + line.size() <= JotterEdit::MaxPiece) {
            groupTo = line.data() + line.size();
            groupedChars += 1 + line.size();
            ++groupedLines;
            return;
        }
        endGroup();
        groupFrom = line.data();
        groupTo = line.data() + line.size();
        groupedChars = line.size();
        groupedLines = 1;
    });
    endGroup();
    return out;
}

} // namespace

JotterEdit::JotterEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    unload();
}

void JotterEdit::unload()
{
    m_pieces = false;
    clear();
    setReadOnly(true);
    setPlaceholderText(QStringLiteral(
        "The jotter file was not loaded, so the jotter is read-only: nothing typed here could be saved."));
}

void JotterEdit::load(const QString &text)
{
    m_pieces = false;
    // Qt's text box, like forEachLine, takes CR LF as one line end.
    const TextShape shape = shapeOf(text);
    if (!shape.inPieces && shape.lines <= ManyLines) {
        setPlainText(text);
    } else if (!shape.inPieces) {
        // Many short lines: their blocks go in as the lines of one plain
        // text, which keeps line separators within its blocks; one insertion
        // is many times faster than a block at a time.
        setPlainText(groupedText(text));
    } else {
        setPlainText(QString());
        QTextDocument *doc = document();
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false); // the load is no step to undo
        QTextCursor cursor(doc);
        insertLines(cursor, text, shape.lines);
        doc->setUndoRedoEnabled(undo);
        doc->setModified(false);
        setTextCursor(QTextCursor(doc));
    }
    setReadOnly(false);
    setPlaceholderText(QString());
}

QString JotterEdit::fileText() const
{
    const QTextDocument *doc = document();
    QString out;
    qsizetype used = 0;
    // Written in place: a block of a thousand grouped lines took as many
    // appends as it has lines.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Raw, so that a no-break space stays what it is.
        const QString text = block.text();
        // Room for a line end before the block and for one in place of each
        // of its line separators.
        const qsizetype needed = used + 2 + 2 * text.size();
        if (needed > out.size())
            out.resize(qMax(needed, 2 * out.size()));
        QChar *o = out.data() + used;
        if (block != doc->begin() && !goesOn(block)) {
            *o++ = u'\r';
            *o++ = u'\n';
        }
        for (const QChar c : text) {
            if (c == QChar::LineSeparator) {
                *o++ = u'\r';
                *o++ = u'\n';
            } else {
                *o++ = c;
            }
        }
        used = o - out.data();
    }
    out.truncate(used);
    return out;
}

void JotterEdit::insertLines(QTextCursor &cursor, const QString &text, qsizetype lines)
{
    const QList<Piece> pieces = piecesOf(text, lines >= 0 ? lines : shapeOf(text).lines);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // Given explicitly: Qt would give a new block the format of the
            // one it is split from, and so a new line the mark of a piece.
            QTextBlockFormat format;
            markPiece(format, pieces[i].goesOn);
            m_pieces = m_pieces || pieces[i].goesOn;
            cursor.insertBlock(format);
        }
        cursor.insertText(pieces[i].text);
    }
    cursor.endEditBlock();
}

void JotterEdit::keyPressEvent(QKeyEvent *e)
{
    // Tab and Shift+Tab have moved the focus on before they get here; a tab
    // key that is left over (Ctrl+Tab, or no other control to go to) types
    // nothing either.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->text() == QLatin1String("\t")) {
        e->ignore();
        return;
    }
    if (!isReadOnly()) {
        if (typesText(e)) {
            if (const auto why = unstorable(e->text())) {
                e->accept();
                emit refused(*why);
                return;
            }
        } else if (m_pieces && editAtPiece(e)) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

bool JotterEdit::editAtPiece(QKeyEvent *e)
{
    QTextCursor c = textCursor();
    if (e->matches(QKeySequence::InsertParagraphSeparator)) {
        c.beginEditBlock();
        c.removeSelectedText();
        // Where a piece begins the line already looks broken: a line end
        // there is the piece's mark taken away.
        if (!(c.atBlockStart() && goesOn(c.block())) && c.atBlockEnd() && goesOn(c.block().next()))
            c.movePosition(QTextCursor::NextBlock);
        if (c.atBlockStart() && goesOn(c.block())) {
            QTextBlockFormat format = c.blockFormat();
            markPiece(format, false);
            c.setBlockFormat(format);
        } else {
            c.insertBlock(QTextBlockFormat());
        }
        c.endEditBlock();
        setTextCursor(c);
        ensureCursorVisible();
        return true;
    }
    if (c.hasSelection())
        return false;
    // Backspace at the start of a piece and Delete at the end of the piece
    // before another take the character seen beside the caret, not the
    // invisible division.
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier) && c.atBlockStart()
        && goesOn(c.block()) && c.block().previous().length() > 1) {
        c.movePosition(QTextCursor::PreviousCharacter);
        c.deletePreviousChar();
        setTextCursor(c);
        return true;
    }
    if (e->matches(QKeySequence::Delete) && c.atBlockEnd() && goesOn(c.block().next())
        && c.block().next().length() > 1) {
        QTextCursor(c.block().next()).deleteChar();
        return true;
    }
    return false;
}

void JotterEdit::inputMethodEvent(QInputMethodEvent *e)
{
    const QString commit = e->commitString();
    if (isReadOnly() || commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    const auto why = unstorable(commit);
    const bool lineBreak = m_pieces && std::any_of(commit.begin(), commit.end(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
    });
    if (!why && !lineBreak) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    // The composition goes on as the input method shows it; its text goes
    // in here, as a paste would, or not at all.
    if (!why) {
        QTextCursor c = textCursor();
        if (e->replacementLength() > 0) {
            const int at = c.position() + e->replacementStart();
            c.setPosition(at);
            c.setPosition(at + e->replacementLength(), QTextCursor::KeepAnchor);
        }
        insertLines(c, commit);
        setTextCursor(c);
    }
    QInputMethodEvent rest(e->preeditString(), e->attributes());
    QPlainTextEdit::inputMethodEvent(&rest);
    e->accept();
    if (why)
        emit refused(*why);
}

void JotterEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;
    // The plain text, always: it is what was checked and what goes in.
    const QString text = source->text();
    if (text.isNull())
        return;
    if (const auto why = unstorable(text)) {
        emit refused(*why);
        return;
    }
    QTextCursor c = textCursor();
    insertLines(c, text);
    setTextCursor(c);
    ensureCursorVisible();
}

QMimeData *JotterEdit::createMimeDataFromSelection() const
{
    if (!m_pieces)
        return QPlainTextEdit::createMimeDataFromSelection();
    // A selection across the end of a piece: the division is no line end.
    const QTextCursor c = textCursor();
    const int start = c.selectionStart(), end = c.selectionEnd();
    bool acrossPieces = false;
    QString text;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start) {
            if (goesOn(block))
                acrossPieces = true;
            else
                text += u'\n';
        }
        const int from = qMax(start, block.position()) - block.position();
        const int to = qMin(end, block.position() + block.length() - 1) - block.position();
        text += QStringView(block.text()).sliced(from, to - from);
    }
    if (!acrossPieces)
        return QPlainTextEdit::createMimeDataFromSelection();
    // As Qt gives a selection as plain text.
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

void JotterEdit::dropEvent(QDropEvent *e)
{
    const QMimeData *data = e->mimeData();
    if (!isReadOnly() && data && data->hasText()) {
        if (const auto why = unstorable(data->text())) {
            // Nothing goes in, and the drop is refused, so that a program
            // the text is moved from keeps it.
            QDragLeaveEvent leave;
            QPlainTextEdit::dragLeaveEvent(&leave);
            e->ignore();
            // Said once the drop is over: a box opened within it would hold
            // up the program the text came from.
            QTimer::singleShot(0, this, [this, why = *why] { emit refused(why); });
            return;
        }
    }
    QPlainTextEdit::dropEvent(e);
}
