// Vx_Array: copies of the selection in rows and columns (at an angle), or round a centre. The copies
// are objects of their own. The last values are offered again, as a desktop CAD does.
#include "commanddispatcher.h"
#include "curveeditcommand.h"
#include "document.h"
#include "drawgeometry.h"
#include "entitytransform.h"

#include <QtMath>
#include <optional>

namespace {

// An array larger than this is refused: each item copies the whole selection.
constexpr int kMaxItems = 10000;
// Counts array items times selected objects, while kMaxItems bounds rows, columns and polar count
// one at a time. With both limits, 10000 rows by 10000 columns is 100,000,000 items, which still
// fits an int before tooMany() refuses it.
constexpr int kMaxCopies = 200000;
// The rubber band shows at most this many copies.
constexpr int kMaxPreview = 2000;

// Only for the defaults shown in prompts: 0.5 reads 0.5000, while the stored value keeps its full
// precision.
QString number(double value) {
    return QString::number(value, 'f', 4);
}

// Runs as a state machine: go() sets m_step and asks its question, and the handlers for keyword,
// Enter, value and point look at m_step to store the answer and choose the next step. A
// rectangular array ends in makeRectangular(), a polar one in makePolar(); both build a list of
// transforms, and add() applies them to the selection.
class ArrayCommand : public CurveEditCommand {
  public:
    enum class Step {
        Kind,
        Rows,
        Columns,
        RowSpacing,
        CellCorner,
        ColumnSpacing,
        Angle,
        Center,
        BasePoint,
        Count,
        Fill,
        Rotate
    };

    explicit ArrayCommand(CommandContext &context) : CurveEditCommand(QStringLiteral("Vx_Array"), context) {}

    void start() override { askObjects(); }

    // Catches two kinds of text before the base class sees them; whatever is not matched here
    // falls through to CurveEditCommand::input().
    bool input(const QString &text) override {
        // The kind given before the objects, as the ribbon's rectangular and polar arrays give it: the
        // question is not asked again once they are selected.
        if (asking() == Ask::Selection) {
            const QString kind = text.trimmed().toUpper();
            if (kind == QLatin1String("R") || kind == QLatin1String("PO")) {
                // Typing the other letter before the selection is complete overwrites this, so the
                // last one given counts.
                m_polarGiven = kind == QLatin1String("PO");
                message(*m_polarGiven ? QStringLiteral("类型 = 环形") : QStringLiteral("类型 = 矩形"));
                return true;
            }
        }
        // A number where the row spacing may also be given as a unit cell's corner.
        if (m_step == Step::RowSpacing) {
            const ParsedInput in = parseInput(text);
            if (in.kind == ParsedInput::Number) {
                onValue(in.number);
                return true;
            }
        }
        return CurveEditCommand::input(text);
    }

  protected:
    // Enter with nothing selected ends the command. Otherwise the entities are read once here, for
    // the preview and for the size check in tooMany().
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (ids.isEmpty())
            return finish();
        m_ids = ids;
        m_values = values(ids);
        cad::Extents box;
        for (cad::ObjectId id : ids)
            box.add(extentsOf(id));
        // Centre of the box round the whole selection, or the origin when no object has extents.
        // The B option of the polar array replaces it.
        m_reference = box.valid ? box.center() : QPointF();
        clearPickFirst();
        // Stored in s_polar too, so a kind given early also becomes the default offered next time.
        if (m_polarGiven) {
            s_polar = *m_polarGiven;
            return go(s_polar ? Step::Center : Step::Rows);
        }
        go(Step::Kind);
    }
    void onKeyword(const QString &key) override {
        switch (m_step) {
        case Step::Kind:
            s_polar = key == QLatin1String("PO");
            return go(s_polar ? Step::Center : Step::Rows);
        case Step::Center:
            return go(Step::BasePoint); // B
        case Step::Rotate:
            // Anything but Y counts as no. This is the last polar question, so the array is made
            // straight away.
            s_rotateItems = key == QLatin1String("Y");
            return makePolar();
        default:
            break;
        }
    }
    // Enter accepts the default in the prompt, which is already in the s_ field, so it only has to
    // move on. At the centre, base point and cell corner there is no default, and Enter ends the
    // command without copying.
    void onEnter() override {
        switch (m_step) {
        case Step::Kind:
            return go(s_polar ? Step::Center : Step::Rows);
        case Step::Rows:
            return go(Step::Columns);
        case Step::Columns:
            if (s_rows == 1 && s_columns == 1) {
                message(QStringLiteral("一个元素的阵列，不作复制。"));
                return finish();
            }
            // A spacing is asked only for a direction with more than one item. With 1 row and 5
            // columns the row spacing is skipped, and its old value does no harm because r stays 0
            // in rectangular().
            return go(s_rows > 1 ? Step::RowSpacing : Step::ColumnSpacing);
        case Step::RowSpacing:
            return go(s_columns > 1 ? Step::ColumnSpacing : Step::Angle);
        case Step::ColumnSpacing:
            return go(Step::Angle);
        case Step::Angle:
            return makeRectangular();
        case Step::Count:
            return go(Step::Fill);
        case Step::Fill:
            return go(Step::Rotate);
        case Step::Rotate:
            return makePolar();
        default:
            return finish();
        }
    }
    void onValue(double value) override {
        switch (m_step) {
        case Step::Rows:
        case Step::Columns: {
            const int count = int(value);
            // The comparison with the truncated value rejects fractions: 2.5 becomes 2, which
            // differs, so the question is put again.
            if (count != value || count < 1 || count > kMaxItems)
                return refuse(QStringLiteral("需要 1 到 %1 之间的整数。").arg(kMaxItems));
            (m_step == Step::Rows ? s_rows : s_columns) = count;
            // The count is now the stored default, so the path is the same as for Enter, including
            // the check for a 1 by 1 array.
            return onEnter();
        }
        case Step::RowSpacing:
            s_rowSpacing = value;
            return go(s_columns > 1 ? Step::ColumnSpacing : Step::Angle);
        case Step::ColumnSpacing:
            s_columnSpacing = value;
            return go(Step::Angle);
        case Step::Angle:
            s_angle = value;
            return makeRectangular();
        case Step::Count: {
            const int count = int(value);
            // At least 2, because polar() divides by count - 1 when the fill is less than a full
            // turn.
            if (count != value || count < 2 || count > kMaxItems)
                return refuse(QStringLiteral("需要 2 到 %1 之间的整数。").arg(kMaxItems));
            s_count = count;
            return go(Step::Fill);
        }
        case Step::Fill:
            // The sign is kept: a negative fill turns the items clockwise.
            if (value == 0 || std::abs(value) > 360)
                return refuse(QStringLiteral("填充角度不能为 0，也不能超过 360 度。"));
            s_fill = value;
            return go(Step::Rotate);
        default:
            break;
        }
    }
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::RowSpacing:
            // A point instead of a number starts a unit cell; its opposite corner then gives both
            // spacings and the column spacing question is left out.
            m_cellCorner = point;
            return go(Step::CellCorner);
        case Step::CellCorner:
            // The differences keep their signs, so the direction of the drag sets the direction of
            // the array. From (0, 0) to (30, -20) the columns go 30 to the right and the rows 20
            // downwards.
            s_rowSpacing = point.y() - m_cellCorner.y();
            s_columnSpacing = point.x() - m_cellCorner.x();
            return go(Step::Angle);
        case Step::Center:
            m_center = point;
            return go(Step::Count);
        case Step::BasePoint:
            m_reference = point;
            return go(Step::Center);
        default:
            break;
        }
    }
    // Follows the cursor without touching the s_ values; they change only when an answer is
    // accepted.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        switch (m_step) {
        case Step::CellCorner:
            return copies(rectangular(s_rows, s_columns, point.y() - m_cellCorner.y(), point.x() - m_cellCorner.x(), s_angle),
                          kMaxPreview);
        case Step::Angle:
            // A cursor exactly on the reference point gives no direction, so the stored angle is
            // shown instead.
            return copies(rectangular(s_rows, s_columns, s_rowSpacing, s_columnSpacing,
                                      point == m_reference ? s_angle : drawgeometry::angleOf(m_reference, point)),
                          kMaxPreview);
        case Step::Fill:
            // Shown with the items rotated whatever s_rotateItems holds, as that question comes
            // after this one.
            return copies(polar(s_count, point == m_center ? s_fill : signedFill(point), true), kMaxPreview);
        default:
            return {};
        }
    }

  private:
    // The transforms that place the items other than the selection itself.
    QVector<cad::Transform2D> rectangular(int rows, int columns, double rowSpacing, double columnSpacing,
                                          double angle) const {
        QVector<cad::Transform2D> out;
        const double a = qDegreesToRadians(angle);
        // Unit vectors along a row and from row to row, the second 90 degrees counter-clockwise
        // from the first. At 90 degrees they are (0, 1) and (-1, 0), so with row spacing 10 and
        // column spacing 20 the item r = 1, c = 2 moves by (-10, 40).
        const QPointF along(std::cos(a), std::sin(a)), across(-std::sin(a), std::cos(a));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // The first cell is the selection itself, which stays where it is; 2 rows by 3
                // columns give 5 transforms.
                if (r == 0 && c == 0)
                    continue;
                out.append(cad::Transform2D::translation(along * (c * columnSpacing) + across * (r * rowSpacing)));
            }
        }
        return out;
    }
    QVector<cad::Transform2D> polar(int count, double fill, bool rotate) const {
        QVector<cad::Transform2D> out;
        // On a full turn the last item would land on the first, so the circle is cut into count
        // parts: 4 items in 360 degrees stand 90 apart. On a partial fill the last item sits at
        // the end of the angle: 4 items in 180 degrees stand 60 apart.
        const double step = std::abs(fill) >= 360 ? fill / count : fill / (count - 1);
        for (int i = 1; i < count; ++i) {
            const cad::Transform2D turn = cad::Transform2D::rotation(m_center, step * i);
            // Without rotation the reference point alone goes round the centre and the item is
            // shifted by its travel. With the centre at (0, 0) and the reference at (10, 0), a
            // quarter turn shifts the item by (-10, 10).
            if (rotate)
                out.append(turn);
            else
                out.append(cad::Transform2D::translation(turn.map(m_reference) - m_reference));
        }
        return out;
    }
    // The fill angle a point gives: its direction from the centre, counter-clockwise.
    double signedFill(const QPointF &point) const {
        const double angle = drawgeometry::angleOf(m_center, point);
        // Direction 0 stands for a full turn, since a fill of 0 is not accepted.
        return angle == 0 ? 360 : angle;
    }
    QVector<cad::Entity> copies(const QVector<cad::Transform2D> &transforms, int limit) const {
        QVector<cad::Entity> out;
        for (const cad::Transform2D &t : transforms) {
            for (const cad::Entity &e : m_values) {
                // The limit counts entities, not items, so a preview may stop partway through an
                // item.
                if (out.size() >= limit)
                    return out;
                out.append(cad::transformed(e, t));
            }
        }
        return out;
    }
    // Ends the command itself when it returns true, so the caller must only return. The items
    // include the original, so the number tested is slightly above the copies made: 200 by 1000 of
    // one object passes with 199,999 copies.
    bool tooMany(int items) {
        if (qint64(items) * m_values.size() <= kMaxCopies)
            return false;
        fail(QStringLiteral("阵列太大：最多 %1 个副本。").arg(kMaxCopies));
        finish();
        return true;
    }
    void add(const QVector<cad::Transform2D> &transforms) {
        // Read again from the ids before the first copy is added, apart from the m_values used by
        // the preview.
        const QVector<cad::Entity> sources = values(m_ids);
        for (const cad::Transform2D &t : transforms) {
            for (const cad::Entity &e : sources)
                addEntity(cad::transformed(e, t));
        }
    }
    void makeRectangular() {
        if (tooMany(s_rows * s_columns))
            return;
        // A zero spacing is only reported, not refused; the copies are still made.
        if ((s_rows > 1 && s_rowSpacing == 0) || (s_columns > 1 && s_columnSpacing == 0))
            message(QStringLiteral("间距为 0：副本与源对象重叠。"));
        add(rectangular(s_rows, s_columns, s_rowSpacing, s_columnSpacing, s_angle));
        finish();
    }
    void makePolar() {
        if (tooMany(s_count))
            return;
        add(polar(s_count, s_fill, s_rotateItems));
        finish();
    }
    // Repeats the current question after the error, leaving the stored default as it was.
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Kind:
            return askKeyword(QStringLiteral("输入阵列类型 [矩形(R)/环形(PO)] <%1>:")
                                  .arg(s_polar ? QStringLiteral("环形") : QStringLiteral("矩形")));
        case Step::Rows:
            return askNumber(QStringLiteral("输入行数 (---) <%1>:").arg(s_rows));
        case Step::Columns:
            return askNumber(QStringLiteral("输入列数 (|||) <%1>:").arg(s_columns));
        case Step::RowSpacing:
            return askPoint(QStringLiteral("输入行间距或指定单位单元 (---) <%1>:").arg(number(s_rowSpacing)));
        case Step::CellCorner:
            return askPoint(QStringLiteral("指定对角点:"), m_cellCorner);
        case Step::ColumnSpacing:
            return askNumber(QStringLiteral("指定列间距 (|||) <%1>:").arg(number(s_columnSpacing)));
        case Step::Angle:
            return askAngle(QStringLiteral("指定阵列角度 <%1>:").arg(number(s_angle)), m_reference);
        case Step::Center:
            return askPoint(QStringLiteral("指定阵列的中心点或 [基点(B)]:"));
        case Step::BasePoint:
            return askPoint(QStringLiteral("指定对象的基点:"));
        case Step::Count:
            return askNumber(QStringLiteral("输入阵列中项目的数目 <%1>:").arg(s_count));
        case Step::Fill:
            return askAngle(QStringLiteral("指定填充角度 (+=逆时针, -=顺时针) <%1>:").arg(number(s_fill)), m_center);
        case Step::Rotate:
            return askKeyword(QStringLiteral("是否旋转阵列中的对象？[是(Y)/否(N)] <%1>:")
                                  .arg(s_rotateItems ? QStringLiteral("Y") : QStringLiteral("N")));
        }
    }

    // Static, so the next run of the command offers them as defaults while the program is open.
    // They are set as each answer comes in, so a command abandoned halfway still leaves its
    // answers here.
    static inline bool s_polar = false;
    static inline int s_rows = 1, s_columns = 1, s_count = 4;
    static inline double s_rowSpacing = 0, s_columnSpacing = 0, s_angle = 0, s_fill = 360;
    static inline bool s_rotateItems = true;
    Step m_step = Step::Kind;
    std::optional<bool> m_polarGiven; // R or PO typed while the objects were asked
    QVector<cad::ObjectId> m_ids;
    QVector<cad::Entity> m_values;
    QPointF m_reference; // where a row, column or item of the selection is measured from
    QPointF m_cellCorner;
    QPointF m_center;
};

} // namespace

void registerArrayCommand(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_Array"),
                               [](CommandContext &c) { return std::make_unique<ArrayCommand>(c); });
}
