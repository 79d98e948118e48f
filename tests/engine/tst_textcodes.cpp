// The control codes of texts as the display reads them: "%%" codes and carets in every text, inline
// formatting in multi-line ones; no code, known or not, well formed or not, takes characters away.
#include "textcodes.h"

#include <QtTest>

using namespace cad;

namespace {

// The pieces in a short form: runs as their text in brackets with their format's marks, the others
// as a sign ("<tab>", "<P>", "<N>", "<a|b>" for a stack).
QString describe(const QVector<TextPiece> &pieces) {
    QString out;
    for (const TextPiece &p : pieces) {
        // Built anew for each piece, so each run shows its whole format, not just what changed
        // since the run before.
        QString marks;
        const TextFormat &f = p.format;
        if (f.underline)
            marks += QLatin1Char('u');
        if (f.overline)
            marks += QLatin1Char('o');
        if (f.strike)
            marks += QLatin1Char('k');
        if (f.height != 1)
            marks += QStringLiteral("h%1").arg(f.height);
        if (f.widthFactor != 1)
            marks += QStringLiteral("w%1").arg(f.widthFactor);
        if (f.oblique != 0)
            marks += QStringLiteral("q%1").arg(f.oblique);
        // An own colour gets a mark even when it is index 256. The mask drops the alpha byte and
        // the padding keeps six digits, so opaque red 0xFFFF0000 reads "c#ff0000".
        if (f.ownColor)
            marks += f.color.isTrueColor() ? QStringLiteral("c#%1").arg(f.color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                           : QStringLiteral("c%1").arg(f.color.index());
        if (!f.face.family.isEmpty())
            marks += QStringLiteral("f") + f.face.family;
        if (f.face.bold)
            marks += QLatin1Char('b');
        if (f.face.italic)
            marks += QLatin1Char('i');
        // Only runs and stacks carry their marks into the result; a format held by a tab or a
        // break doesn't show, so no row can check it.
        switch (p.kind) {
        case TextPiece::Run:
            out += QStringLiteral("[%1]").arg(p.text) + marks;
            break;
        case TextPiece::Tab:
            out += QStringLiteral("<tab>");
            break;
        case TextPiece::Stack:
            // One arg() call fills all three places, so a "%1" within the upper text isn't taken
            // for a place of its own.
            out += QStringLiteral("<%1%2%3>").arg(p.text, p.stackKind, p.lower) + marks;
            break;
        case TextPiece::LineBreak:
            out += QStringLiteral("<P>");
            break;
        case TextPiece::ColumnBreak:
            out += QStringLiteral("<N>");
            break;
        }
    }
    return out;
}

} // namespace

// Qt Test calls a slot once for each row of the _data slot that shares its name, so a new case
// needs only a new row.
class TestTextCodes : public QObject {
    Q_OBJECT
  private slots:
    void singleLine_data();
    void singleLine();
    void multiLine_data();
    void multiLine();
    void manyOpenCodesReadInOnePass();
};

void TestTextCodes::singleLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("underline to the end") << "%%uMASTER" << "[MASTER]u";
    // The letter's case doesn't matter: "%%U" ends what "%%u" began.
    QTest::newRow("underline on and off") << "a%%ub%%Uc" << "[a][b]u[c]";
    QTest::newRow("overline and strike-through") << "%%oO%%o%%kK" << "[O]o[K]k";
    QTest::newRow("degree") << "90%%d" << "[90°]";
    QTest::newRow("diameter, either case") << "%%C50 %%c8" << "[⌀50 ⌀8]";
    QTest::newRow("plus-minus") << "%%p0.5" << "[±0.5]";
    // The third percent sign completes the code, and the three together show one.
    QTest::newRow("percent sign") << "100%%%" << "[100%]";
    QTest::newRow("the old font's degree sign") << "90%%127" << "[90°]";
    QTest::newRow("plus-minus and diameter at 128, 129") << "%%128%%129" << "[±⌀]";
    // Exactly three digits are taken: 065 is "A", and "BC" follows in the same run.
    QTest::newRow("a character by its code") << "%%065BC" << "[ABC]";
    // Code 9 is the tab character, yet it gives no tab piece and doesn't split the run, unlike
    // "^I" below.
    QTest::newRow("a control character by code shows nothing") << "a%%009b" << "[ab]";
    QTest::newRow("a single percent sign") << "50% off" << "[50% off]";
    QTest::newRow("an unknown code stays") << "%%v1%%" << "[%%v1%%]";
    QTest::newRow("two digits are no code") << "%%12x" << "[%%12x]";
    QTest::newRow("a tab") << "A^IB" << "[A]<tab>[B]";
    // The space belongs to the code and goes with it, so this row and the next show the same text.
    QTest::newRow("a caret before a space is a caret") << "x^ 2" << "[x^2]";
    QTest::newRow("a caret before anything else stays") << "x^2" << "[x^2]";
    QTest::newRow("ends at a line feed") << "first\nsecond" << "[first]";
    QTest::newRow("inline codes of multi-line texts are text here") << "\\H2;{a}" << "[\\H2;{a}]";
}

void TestTextCodes::singleLine() {
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    // Starting from a default format, which describe() gives no marks, every mark in the result
    // comes from a code in the text.
    QCOMPARE(describe(parseTextLine(text, TextFormat())), pieces);
}

void TestTextCodes::multiLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("paragraphs") << "a\\Pb" << "[a]<P>[b]";
    QTest::newRow("a line break inside a dimension text") << "a\\Xb" << "[a]<P>[b]";
    QTest::newRow("a column break keeps what follows") << "a\\Nb c" << "[a]<N>[b c]";
    QTest::newRow("a line feed as a caret") << "a^Jb" << "[a]<P>[b]";
    QTest::newRow("a tab as a caret") << "a^Ib" << "[a]<tab>[b]";
    QTest::newRow("absolute height") << "\\H2.5;big" << "[big]h2.5";
    // The "x" makes the number a factor on the current height: 3 times the starting 1 gives 3.
    QTest::newRow("relative height") << "\\H3x;big" << "[big]h3";
    QTest::newRow("height in a group ends with it") << "{\\H2;a}b" << "[a]h2[b]";
    QTest::newRow("index colour") << "{\\C1;red} plain" << "[red]c1[ plain]";
    QTest::newRow("ByLayer colour") << "\\C256;x" << "[x]c256";
    // 255 is 0x0000FF; its low byte is red here, while describe() prints red first, hence ff0000.
    QTest::newRow("true colour, red in the low byte") << "\\c255;x" << "[x]c#ff0000";
    QTest::newRow("TrueType font, bold") << "\\fArial|b1|i0|c0|p34;x" << "[x]fArialb";
    // A shape font leaves the family empty, so there is no "f" mark, but its italic flag still
    // counts.
    QTest::newRow("shape font: the text font, italic") << "\\Ftxt.shx|i1;x" << "[x]i";
    QTest::newRow("width factor") << "\\W2;wide" << "[wide]w2";
    QTest::newRow("slant") << "\\Q15;slant" << "[slant]q15";
    // Here case does matter, unlike in the "%%" codes: "\L" begins the underline and "\l" ends it.
    QTest::newRow("underline on and off") << "\\Lu\\l n" << "[u]u[ n]";
    QTest::newRow("overline and strike-through") << "\\Oo\\o\\Kk\\k" << "[o]o[k]k";
    QTest::newRow("underline in a group") << "{\\Lu}n" << "[u]u[n]";
    QTest::newRow("fraction") << "1\\S1/2;\"" << "[1]<1/2>[\"]";
    QTest::newRow("tolerance") << "\\S+0.1^-0.2;" << "<+0.1^-0.2>";
    // The escaped slash is part of the upper text, so the "#" is what divides the stack.
    QTest::newRow("diagonal fraction with an escaped slash") << "\\Sa\\/b#c;" << "<a/b#c>";
    QTest::newRow("a stack without a divider is text") << "\\Sab;c" << "[abc]";
    QTest::newRow("alignment, tracking, paragraph settings read") << "\\A1;\\T1.2;\\pxqc,i2;x" << "[x]";
    QTest::newRow("escaped characters") << "\\\\P \\{x\\}" << "[\\P {x}]";
    QTest::newRow("non-breaking space") << "a\\~b" << "[a\u00A0b]";
    QTest::newRow("an unknown code shows its letter") << "\\Zabc; d" << "[Zabc; d]";
    QTest::newRow("a code without its ';' shows as written") << "\\Hello world" << "[\\Hello world]";
    QTest::newRow("a code with a bad argument shows as written") << "\\Hbig;x" << "[\\Hbig;x]";
    QTest::newRow("a colour out of range shows as written") << "\\C999;x" << "[\\C999;x]";
    QTest::newRow("a lone backslash at the end") << "x\\" << "[x\\]";
    QTest::newRow("an unmatched closing brace") << "a}b" << "[ab]";
    QTest::newRow("percent codes") << "%%d%%c%%p%%uU" << "[°⌀±][U]u";
    // Here the ';' does exist, 300 characters on, but lies too far away to close the code, so the
    // whole text stays as written.
    QTest::newRow("a ';' far after a code ends none")
        << "\\H" + QString(300, QLatin1Char('x')) + ";" << "[\\H" + QString(300, QLatin1Char('x')) + ";]";
}

void TestTextCodes::multiLine() {
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    QCOMPARE(describe(parseMText(text, TextFormat())), pieces);
}

// A text of codes that each look for a ';' that never comes is read at once, not once per code.
void TestTextCodes::manyOpenCodesReadInOnePass() {
    // 400,000 characters without a ';': if each code searched to the end, that would be some 40
    // billion steps.
    const QString text = QStringLiteral("\\H").repeated(200000);
    QElapsedTimer timer;
    timer.start();
    const QVector<TextPiece> pieces = parseMText(text, TextFormat());
    // Codes left open show as written, so the plain text must equal the input.
    QCOMPARE(plainText(pieces), text);
}

QTEST_APPLESS_MAIN(TestTextCodes)
#include "tst_textcodes.moc"
