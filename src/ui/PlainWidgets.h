// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small builders for the fixed-position layout of both windows. Every label
// shows plain text: texts from files or the user are never read as markup.
#include <QRect>
#include <QString>

class QFont;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace qd {

// The font of both windows: "MS Sans Serif", 13 pixels high.
QFont windowFont();
// A font as the files store it, a face and a size in points, at the layout's
// 120 pixels per inch: 8 points are the window font's 13 pixels. A size that
// is no size (a hand-edited file) leaves the size as it is.
QFont layoutFont(const QString &face, int points);
// The pixels of a size in points at 120 pixels per inch.
int layoutPixels(int points);

enum class Border { Raised, Sunken, Double };

QFrame *makePanel(QWidget *parent, const char *name, QRect geometry, Border border = Border::Raised);
QFrame *makeBevelLine(QWidget *parent, const char *name, QRect geometry);
QFrame *makeBevelBox(QWidget *parent, const char *name, QRect geometry);
// A label either keeps its width and centres its text, or sizes itself to it.
QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text, bool fixedCentred = false);
QPushButton *makeButton(QWidget *parent, const char *name, QRect geometry, const QString &caption);
void setLabelText(QLabel *label, const QString &text);

// A key held with Alt that no access key took and that a text box would
// type as its character. The windows drop it: Alt with a letter never types.
bool isStrayAltKey(const QKeyEvent *key);
// Drops such keys before any control of the window sees them (the controls
// it has now).
void dropStrayAltKeys(QWidget *window);

} // namespace qd
