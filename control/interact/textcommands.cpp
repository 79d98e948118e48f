// Single-line and multi-line text, the text typed on the command line.
#include "commanddispatcher.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

#include <cmath>

namespace {

// Reads the default height under the lock and returns a plain number that can be used after the
// lock ends. Without a document it falls back to 2.5.
double textSize(CommandContext &context) {
    auto lock = context.drawingLock();
    const cad::Document *doc = context.document();
    return doc ? doc->variable(QStringLiteral("TEXTSIZE")).toDouble() : 2.5;
}

// A height given for a text becomes the next default, TEXTSIZE (a style that fixes its height keeps
// it); made with the text, in its undo step.
cad::Status keepTextSize(cad::Document &doc, double height) {
    // An unchanged height succeeds without writing to the document.
    if (doc.variable(QStringLiteral("TEXTSIZE")).toDouble() == height)
        return cad::Status::success();
    return doc.setVariable(QStringLiteral("TEXTSIZE"), height);
}

// The current text style: new texts take its name, width factor and slant, and its height when it
// fixes one.
cad::TextStyle textStyle(CommandContext &context) {
    auto lock = context.drawingLock();
    const cad::Document *doc = context.document();
    const cad::TextStyle *style =
        doc ? doc->textStyle(doc->textStyleId(doc->variable(QStringLiteral("TEXTSTYLE")).toString())) : nullptr;
    // Returns a copy, because the style belongs to the document and the command goes on using it
    // after the lock is gone.
    if (style)
        return *style;
    // Without a document or a matching style, the texts get the name Standard and the default
    // values of `cad::TextStyle`.
    cad::TextStyle standard;
    standard.name = QStringLiteral("Standard");
    return standard;
}

// _DrawText: start point, height, rotation, then one text per line until an empty line.
class TextCommand : public InteractiveCommand {
  public:
    enum class Step { Start, Height, Rotation, Text };

    explicit TextCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("_DrawText"), context), m_style(textStyle(context)),
          m_height(m_style.fixedHeight > 0 ? m_style.fixedHeight : textSize(context)) {}

    void start() override { go(Step::Start); }

  protected:
    void onPoint(const QPointF &point) override {
        m_position = point;
        go(m_style.fixedHeight > 0 ? Step::Rotation : Step::Height); // the style gives the height
    }
    // A height must be above zero, and the negated test refuses NaN too. A rotation is taken as it
    // comes, zero and negative angles included.
    void onValue(double value) override {
        if (m_step == Step::Height) {
            if (!(value > 0)) {
                message(QStringLiteral("需要正数值。"));
                return go(Step::Height);
            }
            m_height = value;
            return go(Step::Rotation);
        }
        m_rotation = value;
        go(Step::Text);
    }
    // Enter at the height or the rotation keeps the value shown in the prompt. At the text, or
    // before a start point is given, it ends the command; the lines typed so far have already been
    // added.
    void onEnter() override {
        if (m_step == Step::Height)
            return go(Step::Rotation);
        if (m_step == Step::Rotation)
            return go(Step::Text);
        finish();
    }
    // Makes a separate text entity of each line, then moves the position by five thirds of the
    // height at right angles to the text. With height 3 and rotation 0 the next line starts 5
    // lower; with rotation 90 it starts 5 to the right.
    void onText(const QString &text) override {
        cad::TextGeom geom;
        geom.position = m_position;
        geom.setAlignPoint(m_position);
        geom.height = m_height;
        geom.rotation = m_rotation;
        geom.text = text;
        geom.setStyle(m_style.name);
        geom.setWidthFactor(m_style.widthFactor);
        geom.setOblique(m_style.oblique);
        // The default height changes after the text has really been added, and not when the style
        // dictates the height, since the user did not choose it then.
        if (addEntity(geom) && !(m_style.fixedHeight > 0))
            changeDrawing([this](cad::Document &doc) { return keepTextSize(doc, m_height); });
        // The next line goes below this one.
        m_position = drawgeometry::polar(m_position, m_height * 5 / 3, m_rotation - 90);
        go(Step::Text);
    }

  private:
    // Puts the step and its question in step with each other. The height and rotation prompts show
    // the current values, which are what Enter accepts.
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Start:
            return askPoint(QStringLiteral("指定文字的起点:"));
        case Step::Height:
            return askDistance(QStringLiteral("指定高度 <%1>:").arg(m_height, 0, 'f', 4), m_position);
        case Step::Rotation:
            return askAngle(QStringLiteral("指定文字的旋转角度 <%1>:").arg(m_rotation), m_position);
        case Step::Text:
            return askText(QStringLiteral("输入文字:"));
        }
    }

    Step m_step = Step::Start;
    // Must stay declared before `m_height`: members are initialised in this order, and the height
    // is worked out from the style.
    cad::TextStyle m_style;
    QPointF m_position;
    double m_height;
    double m_rotation = 0;
};

// VxPE_DrawMText: the text box by two corners (its height given on the way by 高度(H)), then its
// paragraphs line by line; an empty line ends the text.
class MTextCommand : public InteractiveCommand {
  public:
    enum class Step { First, Opposite, Height, Text };

    explicit MTextCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("VxPE_DrawMText"), context), m_style(textStyle(context)),
          m_height(m_style.fixedHeight > 0 ? m_style.fixedHeight : textSize(context)) {}

    void start() override {
        message(QStringLiteral("当前文字样式: \"%1\"  文字高度: %2").arg(m_style.name).arg(m_height, 0, 'f', 4));
        go(Step::First);
    }

  protected:
    // The first point fixes a corner, and the next one completes the box and moves on to the text.
    void onPoint(const QPointF &point) override {
        if (m_step == Step::First) {
            m_corner = point;
            return go(Step::Opposite);
        }
        m_opposite = point;
        go(Step::Text);
    }
    void onKeyword(const QString &key) override {
        // The height is offered while the opposite corner is awaited, and the key has no effect in
        // the other steps.
        if (m_step == Step::Opposite && key == QLatin1String("H"))
            go(Step::Height);
    }
    void onValue(double value) override {
        if (m_step != Step::Height)
            return;
        if (!(value > 0)) {
            fail(QStringLiteral("需要正数值。"));
            return go(Step::Height);
        }
        // Returns to the opposite corner with the first one kept, so the box goes on where it was
        // interrupted.
        m_height = value;
        go(Step::Opposite);
    }
    // Lines are only gathered here. Unlike in `TextCommand`, nothing reaches the drawing until
    // Enter, so leaving earlier loses them all.
    void onText(const QString &text) override {
        m_lines.append(text);
        go(Step::Text);
    }
    void onEnter() override {
        if (m_step == Step::Height)
            return go(Step::Opposite); // the height stays
        // Enter builds the text if at least one line was typed; at a corner, or with no lines, it
        // ends the command and adds nothing.
        if (m_step != Step::Text || m_lines.isEmpty())
            return finish();
        cad::MTextGeom geom;
        // The upper left corner of the box, whichever way it was drawn. Corners (10, 2) and (4, 8)
        // give the position (4, 8) and a width of 6.
        geom.position = QPointF(std::min(m_corner.x(), m_opposite.x()), std::max(m_corner.y(), m_opposite.y()));
        geom.width = std::abs(m_opposite.x() - m_corner.x());
        // This is the height of the letters, not of the box, whose vertical extent is used just to
        // find the top edge.
        geom.height = m_height;
        // Attachment 1 is top left in DXF, which must agree with the position computed above.
        geom.setAttachment(1);
        // `\P` is the paragraph break of MTEXT, so the lines a and b are stored as a\Pb in one
        // entity.
        geom.text = m_lines.join(QStringLiteral("\\P"));
        geom.setStyle(m_style.name);
        if (addEntity(geom) && !(m_style.fixedHeight > 0))
            changeDrawing([this](cad::Document &doc) { return keepTextSize(doc, m_height); });
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        // The other steps have no box to stretch: before the first corner there is no start, and
        // afterwards the box is settled.
        if (m_step != Step::Opposite)
            return {};
        return {makeEntity(drawgeometry::rectangle(m_corner, point))};
    }

  private:
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::First:
            return askPoint(QStringLiteral("指定第一角点:"));
        case Step::Opposite:
            return askPoint(QStringLiteral("指定对角点或 [高度(H)]:"), m_corner);
        case Step::Height:
            return askDistance(QStringLiteral("指定高度 <%1>:").arg(m_height, 0, 'f', 4), m_corner);
        case Step::Text:
            return askText(QStringLiteral("输入文字:"));
        }
    }

    Step m_step = Step::First;
    // Declared before the height for the same reason as in `TextCommand`.
    cad::TextStyle m_style;
    double m_height;
    QPointF m_corner;
    QPointF m_opposite;
    QStringList m_lines;
};

} // namespace

// The factories build a new command object with its own step, position and lines. What one text
// passes on to the next goes through the variables of the drawing, read again in the constructor.
void registerTextCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_DrawText"),
                               [](CommandContext &c) { return std::make_unique<TextCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("VxPE_DrawMText"),
                               [](CommandContext &c) { return std::make_unique<MTextCommand>(c); });
}
