#pragma once

// What the control codes of a text mean, for drawing and measuring it: the stored text keeps its codes
// as they are (the file is written back with them); these functions only read it.
// - Every text: "%%d" °, "%%c" Ø, "%%p" ±, "%%%" %, "%%nnn" the character of code nnn, "%%u" and
//   "%%o" (and "%%k") underline, overline (strike-through) on or off; "^I" a tab, "^J" a line break.
// - Multi-line texts besides: "\P" a new paragraph, "\N" a new column, "\X" a line break,
//   "\~" a non-breaking space, "\\" "\{" "\}" the characters, "{...}" a group whose formatting ends
//   with it, "\L \l \O \o \K \k" underline, overline, strike-through on and off, "\H", "\W", "\Q",
//   "\C", "\c", "\f", "\F" height, width factor, slant, index and true colour and font up to ";",
//   "\S" a stacked fraction or tolerance up to ";", and "\A", "\T", "\p" (alignment, tracking,
//   paragraph settings) read and not applied. A code that is unknown or not well formed is shown as
//   written: no code takes text away.

#include "cadcolor.h"
#include "textmetrics.h"

#include <QString>
#include <QVector>

namespace cad {

// How a run of text looks.
struct TextFormat {
    double height = 1; // drawing units
    double widthFactor = 1;
    double oblique = 0; // degrees
    bool underline = false, overline = false, strike = false;
    FontFace face;
    bool ownColor = false; // else the entity's colour
    CadColor color;

    bool operator==(const TextFormat &o) const {
        return height == o.height && widthFactor == o.widthFactor && oblique == o.oblique &&
               underline == o.underline && overline == o.overline && strike == o.strike && face == o.face &&
               ownColor == o.ownColor && color == o.color;
    }
    bool operator!=(const TextFormat &o) const { return !(*this == o); }
};

struct TextPiece {
    enum Kind { Run, Tab, Stack, LineBreak, ColumnBreak };
    Kind kind = Run;
    QString text;        // Run: its characters; Stack: the upper part
    QString lower;       // Stack: the lower part
    QChar stackKind;     // Stack: '/' a fraction over a bar, '#' a diagonal fraction, '^' a tolerance
    TextFormat format;
};

// Whether a single-line (or multi-line) text holds anything that may be a code: most hold none and
// are shown as they are.
bool mayHoldCodes(const QString &text, bool multiLine);
// A single-line text (TEXT, ATTRIB, ATTDEF): its "%%" codes and carets. Ends at a line feed.
QVector<TextPiece> parseTextLine(const QString &text, const TextFormat &base);
// A multi-line text's contents (MTEXT, the texts of dimensions and leaders).
QVector<TextPiece> parseMText(const QString &text, const TextFormat &base);
// The characters a text shows, codes resolved, lines joined by "\n" (stacks as "upper/lower").
QString plainText(const QVector<TextPiece> &pieces);

} // namespace cad
