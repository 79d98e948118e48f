// The review markups of the title bar's markup menu: free-hand lines, leaders to a typed note or to
// a point's coordinates, circles and rectangles round what is marked with an optional note, and
// showing or hiding them all. Every markup goes on the markup layer (markuplayer.h) and is made at
// its last step, so Esc before then changes nothing and each markup is one undo step.
#include "commanddispatcher.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"
#include "markupgeometry.h"
#include "markuplayer.h"

#include <cmath>

namespace {

using drawgeometry::distance;

// A note is this many pixels high on screen when it is made; its arrow and landing are as long.
constexpr double kNotePixels = 16;
// A free-hand line keeps within this many pixels of the pointer's track.
constexpr double kTrackTolerancePixels = 0.5;
// Pointer moves closer than this many pixels to the last point kept add nothing to the track.
constexpr double kTrackStepPixels = 0.25;
// A track shorter than this many pixels is taken for a click.
constexpr double kShortestTrackPixels = 2;

class MarkupCommand : public InteractiveCommand {
  public:
    using InteractiveCommand::InteractiveCommand;

  protected:
    // The size of notes, arrows and landings: a plain number near kNotePixels on screen now.
    double noteSize() const { return markupgeometry::roundedSize(kNotePixels * context().pixelSize()); }

    cad::Entity markup(const cad::EntityGeom &geom) const {
        cad::Entity e;
        e.props = markuplayer::props();
        e.geom = geom;
        return e;
    }
    // The rubber band in the markup layer's colour, also before the layer exists.
    cad::Entity rubberBand(const cad::EntityGeom &geom) const {
        cad::Entity e = makeEntity(geom);
        e.props.edit().color = cad::CadColor::fromIndex(1);
        return e;
    }
    QVector<cad::Entity> rubberBand(const QVector<cad::EntityGeom> &geoms) const {
        QVector<cad::Entity> out;
        for (const cad::EntityGeom &g : geoms)
            out.append(rubberBand(g));
        return out;
    }

    // Adds the markup's entities to the markup layer, in this command's one undo step; the notes get
    // the current text style. False when the drawing refused them.
    bool addMarkup(QVector<cad::EntityGeom> geoms) {
        QStringList notes;
        const cad::ObjectId space = context().currentSpace();
        const bool added = changeDrawing([&](cad::Document &doc) {
            const cad::Status ready = markuplayer::prepare(doc, &notes);
            if (!ready)
                return ready;
            const QString style = doc.variable(QStringLiteral("TEXTSTYLE")).toString();
            for (cad::EntityGeom &geom : geoms) {
                if (auto *text = cad::geomAs<cad::MTextGeom>(geom))
                    text->setStyle(style);
                const cad::Status status = doc.addEntity(space, markup(geom));
                if (!status)
                    return status;
            }
            return cad::Status::success();
        });
        for (const QString &line : qAsConst(notes))
            message(line);
        return added;
    }

    static QVector<cad::EntityGeom> leaderGeoms(const markupgeometry::Leader &leader) {
        QVector<cad::EntityGeom> geoms{leader.path, leader.arrow};
        if (leader.hasNote)
            geoms.append(leader.note);
        return geoms;
    }
};

// ET_Pencil: the pointer's track while the left button is held, simplified to a polyline that keeps
// within half a pixel of it. Its ends take object snap and grid like any point.
class PencilCommand : public MarkupCommand {
  public:
    explicit PencilCommand(CommandContext &context) : MarkupCommand(QStringLiteral("ET_Pencil"), context) {}

    void start() override { askStart(); }

    void pointerPressed(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override {
        if (button != Qt::LeftButton || !wantsPoint())
            return MarkupCommand::pointerPressed(world, button, modifiers);
        m_track = {aided(world)};
        m_tracking = true;
    }
    void pointerMoved(const QPointF &world, Qt::MouseButtons buttons) override {
        if (!m_tracking || !(buttons & Qt::LeftButton))
            return;
        if (distance(m_track.last(), world) >= kTrackStepPixels * context().pixelSize())
            m_track.append(world);
    }
    void pointerReleased(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override {
        if (button != Qt::LeftButton || !m_tracking)
            return MarkupCommand::pointerReleased(world, button, modifiers);
        m_tracking = false;
        m_track.append(aided(world));
        const double pixel = context().pixelSize();
        double length = 0;
        for (int i = 1; i < m_track.size(); ++i)
            length += distance(m_track[i - 1], m_track[i]);
        if (length < kShortestTrackPixels * pixel) {
            fail(QStringLiteral("任意线需按住鼠标左键拖动绘制。"));
            return askStart();
        }
        cad::PolylineGeom line;
        for (const QPointF &p : markupgeometry::simplifiedTrack(m_track, kTrackTolerancePixels * pixel))
            line.vertices.append(cad::PolylineVertex{p, 0});
        m_track.clear();
        addMarkup({line});
        finish();
    }

  protected:
    void onPoint(const QPointF &) override {
        // A typed point: a free-hand line has no points to type.
        fail(QStringLiteral("任意线需按住鼠标左键拖动绘制。"));
        askStart();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_tracking)
            return {};
        cad::PolylineGeom line;
        for (const QPointF &p : m_track)
            line.vertices.append(cad::PolylineVertex{p, 0});
        line.vertices.append(cad::PolylineVertex{point, 0});
        return {rubberBand(line)};
    }

  private:
    void askStart() { askPoint(QStringLiteral("按住鼠标左键拖动绘制任意线:")); }

    QVector<QPointF> m_track;
    bool m_tracking = false;
};

// ET_Arrow and ET_CoorDinate: a leader with its arrowhead at the picked point, to a note placed by a
// second point: the text typed next, or the point's coordinates.
class LeaderMarkCommand : public MarkupCommand {
  public:
    enum class Note { Typed, Coordinates };
    enum class Step { Tip, Elbow, Text };

    LeaderMarkCommand(const QString &name, Note note, CommandContext &context)
        : MarkupCommand(name, context), m_note(note) {}

    void start() override { go(Step::Tip); }

  protected:
    void onPoint(const QPointF &point) override {
        if (m_step == Step::Tip) {
            m_tip = point;
            return go(Step::Elbow);
        }
        if (point == m_tip) {
            fail(QStringLiteral("文字位置不能与引线起点重合。"));
            return go(Step::Elbow);
        }
        m_elbow = point;
        m_size = noteSize();
        if (m_note == Note::Typed)
            return go(Step::Text);
        if (addMarkup(leaderGeoms(markupgeometry::leader(m_tip, m_elbow, m_size,
                                                         markupgeometry::coordinateLabel(m_tip)))))
            message(QStringLiteral("X = %1   Y = %2").arg(m_tip.x(), 0, 'f', 4).arg(m_tip.y(), 0, 'f', 4));
        finish();
    }
    void onText(const QString &text) override {
        addMarkup(leaderGeoms(markupgeometry::leader(m_tip, m_elbow, m_size, markupgeometry::mtextContent(text))));
        finish();
    }
    void onEnter() override {
        if (m_step == Step::Text)
            message(QStringLiteral("未输入文字，未创建引出标注。"));
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Elbow || point == m_tip)
            return {};
        const QString content = m_note == Note::Coordinates ? markupgeometry::coordinateLabel(m_tip) : QString();
        return rubberBand(leaderGeoms(markupgeometry::leader(m_tip, point, noteSize(), content)));
    }

  private:
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Tip:
            return askPoint(m_note == Note::Typed ? QStringLiteral("指定引线起点:")
                                                  : QStringLiteral("指定要标注坐标的点:"));
        case Step::Elbow:
            return askPoint(QStringLiteral("指定标注位置:"), m_tip);
        case Step::Text:
            return askText(QStringLiteral("输入标注文字:"));
        }
    }

    Note m_note;
    Step m_step = Step::Tip;
    QPointF m_tip, m_elbow;
    double m_size = 1;
};

// ET_CircleMark: a circle by its centre and radius round what is marked, then an optional note.
class CircleMarkCommand : public MarkupCommand {
  public:
    explicit CircleMarkCommand(CommandContext &context)
        : MarkupCommand(QStringLiteral("ET_CircleMark"), context) {}

    void start() override { askPoint(QStringLiteral("指定圆形标注的圆心:")); }

  protected:
    void onPoint(const QPointF &point) override {
        m_center = point;
        m_hasCenter = true;
        askRadius();
    }
    void onValue(double radius) override {
        if (!(radius > 0)) {
            fail(QStringLiteral("半径必须大于零。"));
            return askRadius();
        }
        m_radius = radius;
        m_size = noteSize();
        askText(QStringLiteral("输入注释文字 <无>:"));
    }
    void onText(const QString &text) override { make(markupgeometry::mtextContent(text)); }
    void onEnter() override {
        if (m_radius > 0)
            make(QString());
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_hasCenter || m_radius > 0 || point == m_center)
            return {};
        return {rubberBand(cad::CircleGeom{m_center, distance(m_center, point)})};
    }

  private:
    void askRadius() { askDistance(QStringLiteral("指定半径:"), m_center); }
    void make(const QString &note) {
        QVector<cad::EntityGeom> geoms{cad::CircleGeom{m_center, m_radius}};
        if (!note.isEmpty())
            geoms.append(markupgeometry::noteBesideCircle(m_center, m_radius, m_size, note));
        addMarkup(geoms);
        finish();
    }

    QPointF m_center;
    bool m_hasCenter = false;
    double m_radius = 0;
    double m_size = 1;
};

// ET_MatrixMark: a rectangle by two corners round what is marked, then an optional note.
class MatrixMarkCommand : public MarkupCommand {
  public:
    explicit MatrixMarkCommand(CommandContext &context)
        : MarkupCommand(QStringLiteral("ET_MatrixMark"), context) {}

    void start() override {
        askCorners(QStringLiteral("指定矩形标注的第一个角点:"), QStringLiteral("指定另一个角点:"));
    }

  protected:
    void onCorners(const QPointF &first, const QPointF &opposite) override {
        if (opposite.x() == first.x() || opposite.y() == first.y()) {
            fail(QStringLiteral("矩形的宽度和高度不能为零。"));
            return askOppositeCorner();
        }
        m_first = first;
        m_opposite = opposite;
        m_hasBox = true;
        m_size = noteSize();
        askText(QStringLiteral("输入注释文字 <无>:"));
    }
    void onText(const QString &text) override { make(markupgeometry::mtextContent(text)); }
    void onEnter() override {
        if (m_hasBox)
            make(QString());
        finish();
    }

  private:
    void make(const QString &note) {
        QVector<cad::EntityGeom> geoms{drawgeometry::rectangle(m_first, m_opposite)};
        if (!note.isEmpty())
            geoms.append(markupgeometry::noteAboveRectangle(m_first, m_opposite, m_size, note));
        addMarkup(geoms);
        finish();
    }

    QPointF m_first, m_opposite;
    bool m_hasBox = false;
    double m_size = 1;
};

// OpenOrCloseLayer: switches the markup layer on or off, and nothing else.
class ShowHideMarkupsCommand : public MarkupCommand {
  public:
    explicit ShowHideMarkupsCommand(CommandContext &context)
        : MarkupCommand(QStringLiteral("OpenOrCloseLayer"), context) {}

    void start() override {
        bool exists = false;
        bool nowOn = false;
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            exists = doc && doc->layerId(markuplayer::name()) != cad::kNoObject;
        }
        if (!exists) {
            message(QStringLiteral("图形中还没有标注。"));
            return finish();
        }
        const bool switched = changeDrawing([&nowOn](cad::Document &doc) {
            const cad::ObjectId id = doc.layerId(markuplayer::name());
            cad::Layer layer = *doc.layer(id);
            layer.on = !layer.on;
            nowOn = layer.on;
            return doc.setLayer(id, layer);
        });
        if (switched)
            message(nowOn ? QStringLiteral("标注已显示。") : QStringLiteral("标注已隐藏。"));
        finish();
    }
};

template <typename C> CommandDispatcher::Factory factory() {
    return [](CommandContext &c) { return std::make_unique<C>(c); };
}

} // namespace

void registerMarkupCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("ET_Pencil"), factory<PencilCommand>());
    dispatcher.registerCommand(QStringLiteral("ET_Arrow"), [](CommandContext &c) {
        return std::make_unique<LeaderMarkCommand>(QStringLiteral("ET_Arrow"), LeaderMarkCommand::Note::Typed, c);
    });
    dispatcher.registerCommand(QStringLiteral("ET_CoorDinate"), [](CommandContext &c) {
        return std::make_unique<LeaderMarkCommand>(QStringLiteral("ET_CoorDinate"),
                                                   LeaderMarkCommand::Note::Coordinates, c);
    });
    dispatcher.registerCommand(QStringLiteral("ET_CircleMark"), factory<CircleMarkCommand>());
    dispatcher.registerCommand(QStringLiteral("ET_MatrixMark"), factory<MatrixMarkCommand>());
    dispatcher.registerCommand(QStringLiteral("OpenOrCloseLayer"), factory<ShowHideMarkupsCommand>());
}
