// _VxMeasurementDistance (the distance between points, told on the command line), and divide and
// measure (points, or a block's inserts, placed along an object in equal parts or at a length).
#include "commanddispatcher.h"
#include "curvewalk.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "modifycommand.h"
#include "selectionquery.h"

#include <cmath>

namespace {

using drawgeometry::distance;

// Fixed notation with four decimals: 2.5 reads 2.5000, and a length under 0.00005 reads 0.0000.
QString number(double value) {
    return QString::number(value, 'f', 4);
}

// _VxMeasurementDistance: two points; the distance, its direction and the deltas go to the history.
// M measures along several points until Enter. Nothing in the drawing changes.
class DistanceCommand : public InteractiveCommand {
  public:
    explicit DistanceCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("_VxMeasurementDistance"), context) {}

    void start() override { askPoint(QStringLiteral("指定第一点:")); }

  protected:
    // The first point only opens the measurement. In single mode the second one reports and ends
    // the command; after M the points pile up and the running total is told each time: (0,0),
    // (3,4), (3,10) give 5.0000 and then 11.0000.
    void onPoint(const QPointF &point) override {
        if (m_points.isEmpty()) {
            m_points.append(point);
            return askPoint(QStringLiteral("指定第二个点或 [多个点(M)]:"), point);
        }
        if (!m_multiple) {
            report(m_points.first(), point);
            return finish();
        }
        m_points.append(point);
        message(QStringLiteral("距离 = %1").arg(number(pathLength(m_points))));
        askNext();
    }
    void onKeyword(const QString &key) override {
        // M is offered by the prompt that follows the first point, and askNext counts on that
        // point being there.
        if (key == QLatin1String("M")) {
            m_multiple = true;
            return askNext();
        }
        // The size test keeps the first point from being removed, so the next prompt still has a
        // point to start from. Undoing back to that point tells a distance of 0.0000.
        if (key == QLatin1String("U") && m_points.size() > 1) {
            m_points.removeLast();
            message(QStringLiteral("距离 = %1").arg(number(pathLength(m_points))));
            return askNext();
        }
        if (key == QLatin1String("T"))
            onEnter();
    }
    // Enter and T share this ending: in multiple mode the total is told once more if there is at
    // least one segment, then the command ends.
    void onEnter() override {
        if (m_multiple && m_points.size() > 1)
            message(QStringLiteral("距离 = %1").arg(number(pathLength(m_points))));
        finish();
    }
    // Only the segment from the last point to the cursor is drawn; the earlier segments are not
    // part of the preview.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_points.isEmpty())
            return {};
        return {makeEntity(cad::LineGeom{m_points.last(), point})};
    }

  private:
    // Sum of the straight segments between neighbouring points; a single point gives 0.
    static double pathLength(const QVector<QPointF> &points) {
        double total = 0;
        for (int i = 1; i < points.size(); ++i)
            total += distance(points[i - 1], points[i]);
        return total;
    }
    void report(const QPointF &a, const QPointF &b) {
        const QPointF d = b - a;
        // Coincident points have no direction, so the angle is told as 0 without calling angleOf.
        // The angle has up to eight significant digits, while the lengths go through number.
        // Points are two-dimensional, which is why both Z terms are constant zeros. From (1,1) to
        // (4,5) the distance is 5.0000 and the deltas are 3.0000 and 4.0000.
        message(QStringLiteral("距离 = %1，XY 平面中的倾角 = %2，与 XY 平面的夹角 = 0")
                    .arg(number(distance(a, b)), QString::number(a == b ? 0 : drawgeometry::angleOf(a, b), 'g', 8)));
        message(QStringLiteral("X 增量 = %1，Y 增量 = %2，Z 增量 = %3").arg(number(d.x()), number(d.y()), number(0)));
    }
    // Needs at least one point in m_points, as the last one is the base of the next segment.
    void askNext() {
        askPoint(QStringLiteral("指定下一个点或 [放弃(U)/总计(T)] <总计>:"), m_points.last());
    }

    QVector<QPointF> m_points;
    bool m_multiple = false;
};

// divide and measure: an object (a single object selected beforehand counts), then the number of
// parts or the length of one; points go on the object at the cuts, or with B the inserts of a block
// of the drawing, turned along the object when asked. One undo step.
class AlongCommand : public ModifyCommand {
  public:
    enum class Kind { Divide, Measure };
    // The usual path is Object, Amount, then place. B at Amount makes a detour through BlockName
    // and Align and comes back to Amount, so the block is settled before the number that triggers
    // the placing.
    enum class Step { Object, Amount, BlockName, Align };

    AlongCommand(Kind kind, CommandContext &context)
        : ModifyCommand(kind == Kind::Divide ? QStringLiteral("divide") : QStringLiteral("measure"), context),
          m_kind(kind) {}

    // A single pick-first object that can be walked skips the object step. There is no pick point
    // then, so measure counts from the start of the walk. In the other cases the pick-first set is
    // left as it is and the object is asked for.
    void start() override {
        const QVector<cad::ObjectId> picked = context().pickFirst();
        if (picked.size() == 1) {
            cad::Entity entity;
            if (value(picked.first(), &entity) && cad::CurveWalk::of(entity)) {
                clearPickFirst();
                return take(entity, {});
            }
        }
        go(Step::Object);
    }

  protected:
    // Takes the answer with its pick point, not just the id, because measure needs to know which
    // end of the object was nearer the pick.
    void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers) override {
        cad::Entity entity;
        if (!id || !value(id, &entity))
            return refuse(QStringLiteral("未找到对象。"));
        take(entity, at);
    }
    void onValue(double value) override {
        if (m_step != Step::Amount)
            return;
        if (m_kind == Kind::Divide) {
            // The whole-number test is made on the double, before the cast, so int(value) is
            // exact. 2.5, 1 and 32768 are refused, and so is NaN, which differs from its own
            // floor.
            if (value != std::floor(value) || value < 2 || value > kMaxParts)
                return refuse(QStringLiteral("需要 2 到 %1 之间的整数。").arg(kMaxParts));
            return place(cutsByCount(int(value)));
        }
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // lengths.
        if (!(value > 0))
            return refuse(QStringLiteral("需要正数值。"));
        // Checked before the list of cuts is built: an object 10 long at a step of 0.0001 would
        // need about 100000 points and is refused here.
        if (m_walk->length() / value > kMaxParts)
            return refuse(QStringLiteral("线段长度太小：点数将超过 %1。").arg(kMaxParts));
        place(cutsByLength(value));
    }
    void onKeyword(const QString &key) override {
        if (m_step == Step::Amount && key == QLatin1String("B"))
            return go(Step::BlockName);
        // Any keyword other than Y means no alignment. Enter takes the default, yes, in onEnter.
        if (m_step == Step::Align) {
            m_align = key == QLatin1String("Y");
            return go(Step::Amount);
        }
    }
    // The lock covers the lookup only and is gone before a prompt is asked. m_block takes the name
    // as the document gives it back, not as it was typed. Names starting with an asterisk, which
    // DXF uses for anonymous and layout blocks, are refused as if they did not exist, and so is
    // any name once another drawing has replaced the one the command started on.
    void onText(const QString &text) override {
        const QString name = text.trimmed();
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = startedDocument();
            const cad::ObjectId block = doc ? doc->blockId(name) : cad::kNoObject;
            if (block && !name.startsWith(QLatin1Char('*')))
                m_block = doc->nameOf(block);
        }
        if (m_block.isEmpty())
            return refuse(QStringLiteral("块“%1”不存在。").arg(name));
        go(Step::Align);
    }
    // At the alignment question Enter means yes; at the other steps it ends the command with
    // nothing placed.
    void onEnter() override {
        if (m_step == Step::Align) {
            m_align = true;
            return go(Step::Amount);
        }
        finish();
    }

  private:
    // Bounds the part count of divide and the ratio of length to step of measure, and so how many
    // objects one run can add.
    static constexpr int kMaxParts = 32767;

    // Keeps the walk for the later steps and settles the direction. Only measure on an open object
    // with a known pick can be reversed, and a pick equally far from both ends keeps the start.
    // m_pick becomes the base point of the length prompt, falling back on the start of the walk.
    void take(const cad::Entity &entity, std::optional<QPointF> pick) {
        m_walk = cad::CurveWalk::of(entity);
        if (!m_walk)
            return refuse(QStringLiteral("不能%1该对象。").arg(m_kind == Kind::Divide ? QStringLiteral("定数等分")
                                                                                  : QStringLiteral("定距等分")));
        // Measure starts from the end nearer the pick, as a drafting program does.
        m_reversed = m_kind == Kind::Measure && pick && !m_walk->isClosed() &&
                     distance(*pick, m_walk->end()) < distance(*pick, m_walk->start());
        m_pick = pick.value_or(m_walk->start());
        go(Step::Amount);
    }
    // Distances along the walk (from its start) of the points: the inner cuts of n equal parts (a
    // closed object has n points, its start among them).
    QVector<double> cutsByCount(int parts) const {
        QVector<double> out;
        const double step = m_walk->length() / parts;
        // An object 12 long in 4 parts gets points at 3, 6 and 9 when open, and at 0, 3, 6 and 9
        // when closed. Each distance is a product of the step, so rounding errors do not add up
        // along the object.
        for (int i = m_walk->isClosed() ? 0 : 1; i < parts; ++i)
            out.append(step * i);
        return out;
    }
    // Every `step` from the chosen end, short of the far end.
    QVector<double> cutsByLength(double step) const {
        QVector<double> out;
        const double length = m_walk->length();
        // The small margin keeps a point off the far end when the step divides the length: 10 at a
        // step of 2.5 gives 2.5, 5 and 7.5, even if rounding puts the fourth product a hair below
        // 10. Reversed, 10 at a step of 3 gives 7, 4 and 1.
        for (int i = 1; step * i < length * (1 - 1e-12); ++i)
            out.append(m_reversed ? length - step * i : step * i);
        return out;
    }
    void place(const QVector<double> &cuts) {
        // Only measure gets here with no cuts, when the step is not shorter than the object;
        // divide has at least two parts and so at least one cut.
        if (cuts.isEmpty()) {
            message(QStringLiteral("线段长度大于对象长度，未放置点。"));
            return finish();
        }
        for (double at : cuts) {
            const QPointF point = m_walk->pointAt(at);
            cad::EntityGeom geom = cad::PointGeom{point};
            // With a block chosen, an insert replaces the point. When aligned it is turned to the
            // walk's direction, plus 180 degrees if measuring runs from the far end, so that it
            // faces the way the points were counted; otherwise the rotation stays at its default.
            if (!m_block.isEmpty()) {
                cad::InsertGeom insert;
                insert.block = m_block;
                insert.position = point;
                if (m_align)
                    insert.rotation =
                        drawgeometry::normalizedDegrees(m_walk->directionAt(at) + (m_reversed ? 180 : 0));
                geom = insert;
            }
            // The marks take the current layer and properties, not the object's.
            if (!addEntity(geom))
                return finish();
        }
        // Reached only when every addition worked, so the count told is the number placed.
        message(QStringLiteral("已放置 %1 个%2。").arg(cuts.size()).arg(m_block.isEmpty() ? QStringLiteral("点")
                                                                                         : QStringLiteral("块")));
        finish();
    }
    // Tells the reason and asks the current step again, so m_step must still be the step whose
    // answer was wrong.
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    // m_step is set before the question goes out because the answer handlers branch on it. The
    // amount prompts stop offering B once a block has been chosen.
    void go(Step step) {
        m_step = step;
        const bool divide = m_kind == Kind::Divide;
        switch (step) {
        case Step::Object:
            return askObject(divide ? QStringLiteral("选择要定数等分的对象:") : QStringLiteral("选择要定距等分的对象:"),
                             selectionquery::isCurve);
        case Step::Amount:
            if (divide)
                return askNumber(m_block.isEmpty() ? QStringLiteral("输入线段数目或 [块(B)]:")
                                                   : QStringLiteral("输入线段数目:"));
            return askDistance(m_block.isEmpty() ? QStringLiteral("指定线段长度或 [块(B)]:")
                                                 : QStringLiteral("指定线段长度:"),
                               m_pick);
        case Step::BlockName:
            return askText(QStringLiteral("输入要插入的块名:"));
        case Step::Align:
            return askKeyword(QStringLiteral("是否对齐块和对象？[是(Y)/否(N)] <Y>:"));
        }
    }

    Kind m_kind;
    Step m_step = Step::Object;
    // Empty until take accepts an object. The amount step is reached only after that, so onValue
    // and place read it without a test.
    std::optional<cad::CurveWalk> m_walk;
    bool m_reversed = false;
    QPointF m_pick;
    QString m_block;
    bool m_align = true;
};

} // namespace

// Both divide and measure are made from AlongCommand and differ only in the kind. A factory call
// builds a new object, so no points, block or walk carry over from an earlier run.
void registerMeasureCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_VxMeasurementDistance"),
                               [](CommandContext &c) { return std::make_unique<DistanceCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("divide"), [](CommandContext &c) {
        return std::make_unique<AlongCommand>(AlongCommand::Kind::Divide, c);
    });
    dispatcher.registerCommand(QStringLiteral("measure"), [](CommandContext &c) {
        return std::make_unique<AlongCommand>(AlongCommand::Kind::Measure, c);
    });
}
