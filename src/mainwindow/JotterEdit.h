// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The jotter's text box `Jot`. What sets it apart from a plain text box:
// - Nothing the jotter file cannot hold gets in. A typed key, an input
//   method's text, a paste or a drop holding such a character inserts
//   nothing, and refused() says why (qd::whyUnstorable is the rule).
// - Tab and Shift+Tab move the focus on: Tab never types a tab.
// - Until the jotter file is loaded the box is read-only and says why, so
//   nothing can be typed that the quit would not save.
// - Qt lays out a paragraph as a whole, in a time that grows with the square
//   of its length, and keeps one block per line. So a line longer than
//   MaxPiece characters, or with a run of more than MaxRun characters
//   without a blank, is shown as pieces, blocks that each go on the line of
//   the block before (on screen the line breaks where a piece ends); and a
//   text of more than ManyLines lines is shown with up to GroupLines lines
//   to a block. Every other text is shown exactly as a plain text box shows
//   it. The pieces are on screen only: fileText() gives the text as it is.
#include <QPlainTextEdit>

class JotterEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit JotterEdit(QWidget *parent = nullptr);

    // Empties the box and makes it read-only, saying why, until load().
    void unload();
    // Shows a jotter text, lines each ended by CR LF as the file's reader
    // gives them (a lone LF also ends a line), and makes the box editable.
    void load(const QString &text);
    // The text with CR LF between its lines, as the jotter file holds it.
    QString fileText() const;

    static constexpr qsizetype MaxPiece = 50000;
    static constexpr qsizetype MaxRun = 5000;
    static constexpr qsizetype ManyLines = 100000;
    static constexpr qsizetype GroupLines = 1000;

signals:
    // Text that the jotter file cannot hold was kept out; why says what.
    void refused(const QString &why);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent *e) override;

private:
    // Inserts text at the cursor in one undo step, in pieces and groups
    // where needed; its lines are divided as Qt divides a pasted text.
    // lines: the number of its lines, when already counted.
    void insertLines(QTextCursor &cursor, const QString &text, qsizetype lines = -1);
    // Enter, Backspace and Delete at the end or start of a piece act on the
    // line as it looks; false when the key is not one of those.
    bool editAtPiece(QKeyEvent *e);

    bool m_pieces = false; // some line has been shown in pieces
};
