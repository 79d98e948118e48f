/*
 * Turns stored text with control codes into a flat list of formatted pieces. Two parsers, one for
 * single-line and one for multi-line text, walk the string by index: a span without code
 * characters is copied whole, otherwise a helper tries the code at that index and returns how many
 * characters it took. Zero means the character is shown as itself and the index moves on by one,
 * so the loops cannot stall. Codes change the parser's current format in place, and every piece
 * takes a copy of it. Neighbouring runs of equal format are joined as they are added.
 */
#include "textcodes.h"

#include <cmath>

namespace cad {

namespace {

// The characters of the "%%" letter codes.
struct PercentSymbol {
    // Kept in lower case, because the letter from the text is lowered before it is compared: "%%D"
    // and "%%d" match the same entry.
    char letter;
    ushort character;
};
constexpr PercentSymbol kPercentSymbols[] = {
    {'d', 0x00B0}, // degree
    {'c', 0x2300}, // diameter
    {'p', 0x00B1}, // plus-minus
    {'%', '%'},
};

// "%%nnn": the old text fonts put the degree, plus-minus and diameter signs at 127..129.
uint numberedCharacter(int code) {
    // Any other number is taken as a Unicode code point, so "%%065" gives 'A'. Three digits end at
    // 999, which still fits one UTF-16 unit.
    switch (code) {
    case 127:
        return 0x00B0;
    case 128:
        return 0x00B1;
    case 129:
        return 0x2300;
    default:
        return uint(code);
    }
}

// ASCII digits alone: QChar::isDigit would also accept the digits of other scripts, and the number
// is then read with toInt.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Collects pieces, joining characters of one format into one run.
class PieceList {
  public:
    QVector<TextPiece> pieces;

    void character(QString text, const TextFormat &format) {
        // Runs join only when they touch: a tab, break or stack between two runs of equal format
        // keeps them apart.
        if (!pieces.isEmpty() && pieces.last().kind == TextPiece::Run && pieces.last().format == format) {
            pieces.last().text += text;
            return;
        }
        TextPiece p;
        p.text = std::move(text);
        p.format = format;
        pieces.append(p);
    }
    // Takes a code point; callers cast to uint to pick this overload.
    void character(uint c, const TextFormat &format) { character(QString::fromUcs4(&c, 1), format); }
    // A mark has no text but still carries the format, since the layout takes the height of an
    // empty line from the break that ends it.
    void mark(TextPiece::Kind kind, const TextFormat &format) {
        TextPiece p;
        p.kind = kind;
        p.format = format;
        pieces.append(p);
    }
};

// A "%%" code at text[i] (which is '%'): applies it and returns how many characters it took, 0 when
// text[i] starts none.
int percentCode(const QString &text, int i, TextFormat &format, PieceList &out) {
    // A code needs a third character, so "%%" at the very end of a text is shown as it is.
    if (i + 2 >= text.size() || text[i + 1] != QLatin1Char('%'))
        return 0;
    const QChar code = text[i + 2].toLower();
    for (const PercentSymbol &s : kPercentSymbols) {
        if (code == QLatin1Char(s.letter)) {
            out.character(uint(s.character), format);
            // Three characters go, also for the percent sign itself: "%%%%" gives '%' from the
            // first three and then a lone '%', so two are shown.
            return 3;
        }
    }
    if (code == QLatin1Char('u') || code == QLatin1Char('o') || code == QLatin1Char('k')) {
        bool &flag = code == QLatin1Char('u') ? format.underline
                     : code == QLatin1Char('o') ? format.overline
                                                : format.strike;
        // A toggle on the caller's format: it holds for all that follows until the same code comes
        // again or, in a multi-line text, a closing brace brings back the saved format.
        flag = !flag;
        return 3;
    }
    // Exactly three digits are needed: "%%65" followed by a space is no code, while "%%0651" shows
    // 'A' and then '1'. Numbers below 32 show nothing but are still taken whole.
    if (i + 4 < text.size() && isAsciiDigit(text[i + 2]) && isAsciiDigit(text[i + 3]) &&
        isAsciiDigit(text[i + 4])) {
        const int number = text.mid(i + 2, 3).toInt();
        if (number >= 32) // control characters show nothing
            out.character(numberedCharacter(number), format);
        return 5;
    }
    // The caller then shows one '%' and tries again at the next character, so "%%z" comes out as
    // written.
    return 0;
}

// A caret code at text[i] (which is '^'): "^I" a tab, "^J" a line break, "^ " the caret itself, other
// control letters a space. Returns the characters taken, 0 for a caret that starts none.
int caretCode(const QString &text, int i, const TextFormat &format, PieceList &out, bool lineBreaks) {
    if (i + 1 >= text.size())
        return 0;
    const ushort next = text[i + 1].unicode();
    if (next == ' ') {
        out.character(uint('^'), format);
        return 2;
    }
    // '@' to '_' are the 32 characters that stand for control codes in caret notation. Lower case
    // is outside the range, so "^i" is shown as written.
    if (next < '@' || next > '_')
        return 0;
    // Without lineBreaks, as in a single-line text, "^J" falls through to the space, so that
    // parser gets no break pieces.
    if (next == 'I')
        out.mark(TextPiece::Tab, format);
    else if (next == 'J' && lineBreaks)
        out.mark(TextPiece::LineBreak, format);
    else
        out.character(uint(' '), format);
    return 2;
}

// The longest argument a code takes (a font's name and settings); a ';' further on ends no code, so
// a text of many codes without one is read in one pass.
constexpr int kMaxArgument = 256;

// The argument of a code at text[from..]: up to the next ';' (false when there is none near).
bool argumentOf(const QString &text, int from, QString *argument, int *end) {
    // The window is one longer than the argument may be, to leave room for the ';' itself: an
    // argument of 256 characters is still found, one of 257 is not. The outputs are written only
    // on success.
    const int found = text.midRef(from, kMaxArgument + 1).indexOf(QLatin1Char(';'));
    if (found < 0)
        return false;
    const int semicolon = from + found;
    *argument = text.mid(from, semicolon - from);
    *end = semicolon;
    return true;
}

// A number with an optional "x" after it (relative to the current value).
bool scaledNumber(const QString &argument, double current, double *value) {
    // With a current value of 2.5, "1.5x" gives 3.75 and "3" gives 3. On failure the value is left
    // as the caller set it.
    QString number = argument.trimmed();
    const bool relative = number.endsWith(QLatin1Char('x'), Qt::CaseInsensitive);
    if (relative)
        number.chop(1);
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = relative ? current * v : v;
    return true;
}

// "\fArial|b1|i0|c0|p34" and "\Ftxt.shx|c134": a TrueType family, or a shape font (the text font).
bool fontOf(const QString &argument, bool shapeFont, FontFace *face) {
    // The first part is the family and the rest are settings, told apart by their first letter.
    // The result is true for any argument, since a missing or odd part just leaves the default.
    const QStringList parts = argument.split(QLatin1Char('|'));
    FontFace f;
    QString family = parts.value(0).trimmed();
    if (shapeFont || family.endsWith(QLatin1String(".shx"), Qt::CaseInsensitive))
        family.clear();
    f.family = family;
    // A value that is no number reads as 0 and so means off. Settings with other letters, such as
    // the code page and pitch in "c0" and "p34", are skipped.
    for (int i = 1; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p.startsWith(QLatin1Char('b')))
            f.bold = p.mid(1).toInt() != 0;
        else if (p.startsWith(QLatin1Char('i')))
            f.italic = p.mid(1).toInt() != 0;
    }
    *face = f;
    return true;
}

// The stacked text after "\S" at text[from..]: up to an unescaped ';' (or the end), split at the first
// unescaped '^', '/' or '#'. Returns the index after it.
int stackOf(const QString &text, int from, TextPiece *piece) {
    QString upper, lower, *part = &upper;
    int i = from;
    for (; i < text.size() && text[i] != QLatin1Char(';'); ++i) {
        const QChar c = text[i];
        // A backslash makes the next character plain, so "1\/2/3;" has "1/2" above and "3" below.
        // As the last character of the text it stands for itself. Other codes are not resolved
        // inside a stack.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            *part += text[++i];
            continue;
        }
        // Once the lower part has begun, further separators are ordinary characters: "1/2/3"
        // splits into "1" and "2/3".
        if (part == &upper && (c == QLatin1Char('^') || c == QLatin1Char('/') || c == QLatin1Char('#'))) {
            piece->stackKind = c;
            part = &lower;
            continue;
        }
        *part += c;
    }
    piece->kind = TextPiece::Stack;
    piece->text = upper;
    piece->lower = lower;
    // The caller checks for this kind and adds the text through the piece list, so that it can
    // join the run before it.
    if (piece->stackKind.isNull()) { // nothing to stack: a plain run
        piece->kind = TextPiece::Run;
    }
    // The ';' is skipped when there is one; a stack left open runs to the end of the text.
    return i < text.size() ? i + 1 : i;
}

// How many characters from text[from] hold no code (most texts are one such span).
int plainSpan(const QString &text, int from, bool multiLine) {
    // Line ends stop the span in both modes, because the single-line parser must see them to end
    // there. A literal tab stops it in multi-line text only; in a single line it stays within the
    // run.
    int i = from;
    for (; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        if (c == '%' || c == '^' || c == '\n' || c == '\r' ||
            (multiLine && (c == '\\' || c == '{' || c == '}' || c == '\t')))
            break;
    }
    return i - from;
}

} // namespace

// Errs towards true: "50%" holds no code but is sent to the parser, which shows it unchanged. An
// empty text gives false.
bool mayHoldCodes(const QString &text, bool multiLine) {
    return plainSpan(text, 0, multiLine) < text.size();
}

QVector<TextPiece> parseTextLine(const QString &text, const TextFormat &base) {
    PieceList out;
    TextFormat format = base;
    for (int i = 0; i < text.size();) {
        const int plain = plainSpan(text, i, false);
        if (plain > 0) {
            out.character(text.mid(i, plain), format);
            i += plain;
            continue;
        }
        const QChar c = text[i];
        // Whatever follows the first line end is dropped.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        int taken = 0;
        if (c == QLatin1Char('%'))
            taken = percentCode(text, i, format, out);
        else if (c == QLatin1Char('^'))
            taken = caretCode(text, i, format, out, false);
        if (taken > 0) {
            i += taken;
            continue;
        }
        // A '%' or '^' that starts no code. It has the current format, so it joins the run around
        // it.
        out.character(QString(c), format);
        ++i;
    }
    return out.pieces;
}

QVector<TextPiece> parseMText(const QString &text, const TextFormat &base) {
    PieceList out;
    TextFormat format = base;
    // Formats saved at each open brace, innermost last. Groups still open at the end of the text
    // are dropped without effect.
    QVector<TextFormat> groups;
    const int n = text.size();
    for (int i = 0; i < n;) {
        const int plain = plainSpan(text, i, true);
        if (plain > 0) {
            out.character(text.mid(i, plain), format);
            i += plain;
            continue;
        }
        const QChar c = text[i];
        int taken = 0;
        if (c == QLatin1Char('%')) {
            taken = percentCode(text, i, format, out);
        } else if (c == QLatin1Char('^')) {
            taken = caretCode(text, i, format, out, true);
        } else if (c == QLatin1Char('{')) {
            groups.append(format);
            taken = 1;
        } else if (c == QLatin1Char('}')) {
            // A closing brace without an open one is consumed and changes nothing.
            if (!groups.isEmpty())
                format = groups.takeLast();
            taken = 1;
        } else if (c == QLatin1Char('\n')) {
            out.mark(TextPiece::LineBreak, format);
            taken = 1;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
            // A carriage return is swallowed, so "\r\n" makes one line break, not two.
            if (c == QLatin1Char('\t'))
                out.mark(TextPiece::Tab, format);
            taken = 1;
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar code = text[i + 1];
            // A character outside Latin-1 becomes 0 here and lands in the default case, which
            // shows the original character from code instead.
            const char letter = code.toLatin1();
            QString argument;
            int end = 0;
            // The backslash and its letter; codes with an argument or a stack replace this once
            // they know where they end.
            taken = 2;
            switch (letter) {
            case 'P':
            case 'X':
                out.mark(TextPiece::LineBreak, format);
                break;
            case 'N':
                out.mark(TextPiece::ColumnBreak, format);
                break;
            case '~':
                out.character(uint(0x00A0), format);
                break;
            case 'L':
            case 'l':
                // The case of the letter sets the state outright, unlike the "%%u" toggle, so
                // repeating "\L" keeps the line on.
                format.underline = letter == 'L';
                break;
            case 'O':
            case 'o':
                format.overline = letter == 'O';
                break;
            case 'K':
            case 'k':
                format.strike = letter == 'K';
                break;
            case 'S': {
                TextPiece stack;
                stack.format = format;
                const int after = stackOf(text, i + 2, &stack);
                if (stack.kind == TextPiece::Run)
                    out.character(stack.text, format);
                else
                    out.pieces.append(stack);
                taken = after - i;
                break;
            }
            case 'H':
            case 'W':
            case 'Q':
            case 'T':
            case 'A':
            case 'C':
            case 'c':
            case 'f':
            case 'F':
            case 'p': {
                bool ok = argumentOf(text, i + 2, &argument, &end);
                // Changes are made on a copy and taken over only when the argument proves good, so
                // a refused code leaves the format as it was.
                TextFormat next = format;
                if (ok) {
                    double v = 0;
                    switch (letter) {
                    case 'H':
                        // Relative heights build on the current one: from 2.5, "\H0.5x;" gives
                        // 1.25, and a second one 0.625. Zero and negative sizes are refused.
                        ok = scaledNumber(argument, format.height, &v) && v > 0;
                        next.height = v;
                        break;
                    case 'W':
                        ok = scaledNumber(argument, format.widthFactor, &v) && v > 0;
                        next.widthFactor = v;
                        break;
                    case 'Q':
                        // The layout takes the tangent of this angle, which grows without bound
                        // towards 90 degrees.
                        ok = scaledNumber(argument, format.oblique, &v) && std::abs(v) < 85;
                        next.oblique = v;
                        break;
                    case 'T': // tracking: read, not applied
                        ok = scaledNumber(argument, 1, &v);
                        break;
                    case 'A': // alignment of the line's parts: read, not applied
                        ok = argument == QLatin1String("0") || argument == QLatin1String("1") ||
                             argument == QLatin1String("2");
                        break;
                    case 'C': {
                        const int index = argument.trimmed().toInt(&ok);
                        const CadColor color = CadColor::fromIndex(index);
                        // toInt gives 0 on failure, so the colour is built from a defined value
                        // and ok carries the verdict of both tests.
                        ok = ok && color.isValid();
                        next.ownColor = ok;
                        next.color = color;
                        break;
                    }
                    case 'c': { // 0xBBGGRR
                        // The value is decimal with red in the low byte: 255 is pure red and
                        // 16711680 pure blue.
                        const qlonglong value = argument.trimmed().toLongLong(&ok);
                        ok = ok && value >= 0 && value <= 0xFFFFFF;
                        next.ownColor = true;
                        next.color = CadColor::fromRgb(int(value & 0xFF), int((value >> 8) & 0xFF),
                                                       int((value >> 16) & 0xFF));
                        break;
                    }
                    case 'f':
                    case 'F':
                        ok = fontOf(argument, letter == 'F', &next.face);
                        break;
                    case 'p': // paragraph settings: read, not applied
                        // A backslash inside means the ';' found belongs to a later code: in
                        // "\pi0\H2;" the "\p" is shown as written and "\H2;" still takes effect.
                        ok = !argument.contains(QLatin1Char('\\'));
                        break;
                    default:
                        break;
                    }
                }
                // Only the backslash and letter are put out here; the argument is then parsed as
                // ordinary text, so codes in it still work.
                if (!ok) { // shown as written
                    out.character(QStringLiteral("\\") + code, format);
                    break;
                }
                format = next;
                // Up to and including the ';'.
                taken = end + 1 - i;
                break;
            }
            default: // "\\", "\{", "\}" and any other: the character itself
                out.character(QString(code), format);
                break;
            }
        }
        // Nothing was taken for a '%' or '^' that starts no code and for a backslash at the very
        // end; these are shown as themselves below.
        if (taken > 0) {
            i += taken;
            continue;
        }
        out.character(QString(c), format);
        ++i;
    }
    return out.pieces;
}

QString plainText(const QVector<TextPiece> &pieces) {
    QString out;
    for (const TextPiece &p : pieces) {
        switch (p.kind) {
        case TextPiece::Run:
            out += p.text;
            break;
        case TextPiece::Tab:
            out += QLatin1Char('\t');
            break;
        case TextPiece::Stack:
            // A slash whatever the kind of stack, so a tolerance "1^2" also reads "1/2".
            out += p.text + QLatin1Char('/') + p.lower;
            break;
        case TextPiece::LineBreak:
        case TextPiece::ColumnBreak:
            out += QLatin1Char('\n');
            break;
        }
    }
    return out;
}

} // namespace cad
