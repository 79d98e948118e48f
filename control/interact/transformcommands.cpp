// _Move, _Copy, _Rotation, _Scale and _Mirror: the selection through a similarity transform.
#include "commanddispatcher.h"
#include "drawgeometry.h"
#include "entitytransform.h"
#include "modifycommand.h"

namespace {

// A command that picks objects, then works out one transform from points and values; the rubber
// band shows the objects through the transform the cursor gives, by the same code as the result.
class TransformCommand : public ModifyCommand {
  public:
    using ModifyCommand::ModifyCommand;

    void start() override { askObjects(); }

  protected:
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (ids.isEmpty())
            return finish();
        m_ids = ids;
        m_values = values(ids);
        selected();
    }
    // The selection is there: ask for the first point.
    virtual void selected() = 0;

    QVector<cad::Entity> through(const cad::Transform2D &transform) const {
        QVector<cad::Entity> out;
        if (!transform.isValid())
            return out;
        out.reserve(m_values.size());
        for (const cad::Entity &e : m_values)
            out.append(cad::transformed(e, transform));
        return out;
    }
    // The selection replaced by its transformed self.
    void transformInPlace(const cad::Transform2D &transform) {
        changeEach(m_ids, [&](cad::Entity &e) { return cad::transformEntity(e, transform); });
        clearPickFirst();
    }
    // Transformed copies beside the selection.
    void addCopies(const cad::Transform2D &transform) {
        for (const cad::Entity &e : values(m_ids))
            addEntity(cad::transformed(e, transform));
    }

    QVector<cad::ObjectId> m_ids;
    QVector<cad::Entity> m_values; // as selected, for the rubber band
};

// _Move and _Copy: a base point and a second point, or a displacement typed as a point (D, or
// Enter at the second point: the base point read as a displacement). _Copy repeats second points
// until Enter; all its copies are one undo step.
class MoveCopyCommand : public TransformCommand {
  public:
    enum class Step { Base, Displacement, Second };

    MoveCopyCommand(const QString &name, bool copy, CommandContext &context)
        : TransformCommand(name, context), m_copy(copy) {}

  protected:
    void selected() override { go(Step::Base); }
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::Base:
            m_base = point;
            return go(Step::Second);
        case Step::Displacement:
            apply(point);
            return finish();
        case Step::Second:
            apply(point - m_base);
            if (!m_copy)
                return finish();
            ++m_copies;
            return go(Step::Second);
        }
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("D"))
            return go(Step::Displacement);
        finish(); // E: the copies made so far stay
    }
    void onEnter() override {
        if (m_step == Step::Base)
            return go(Step::Displacement);
        if (m_step == Step::Second && m_copies == 0)
            apply(m_base);
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Second)
            return {};
        return through(cad::Transform2D::translation(point - m_base));
    }

  private:
    void apply(const QPointF &delta) {
        if (delta.isNull())
            return;
        const cad::Transform2D move = cad::Transform2D::translation(delta);
        if (m_copy)
            addCopies(move);
        else
            transformInPlace(move);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Base:
            return askPoint(QStringLiteral("指定基点或 [位移(D)]:"));
        case Step::Displacement:
            return askPoint(QStringLiteral("指定位移 <0.0000, 0.0000, 0.0000>:"));
        case Step::Second:
            return askPoint(m_copies == 0 ? QStringLiteral("指定第二个点或 <使用第一个点作为位移>:")
                                          : QStringLiteral("指定第二个点或 [退出(E)] <退出>:"),
                            m_base);
        }
    }

    bool m_copy;
    Step m_step = Step::Base;
    QPointF m_base;
    int m_copies = 0;
};

// _Rotation: a base point, then the angle typed (degrees, counter-clockwise) or given by a point.
class RotateCommand : public TransformCommand {
  public:
    explicit RotateCommand(CommandContext &context)
        : TransformCommand(QStringLiteral("_Rotation"), context) {}

  protected:
    void selected() override { askPoint(QStringLiteral("指定基点:")); }
    void onPoint(const QPointF &point) override {
        m_base = point;
        m_hasBase = true;
        askAngle(QStringLiteral("指定旋转角度:"), m_base);
    }
    void onValue(double degrees) override {
        transformInPlace(cad::Transform2D::rotation(m_base, degrees));
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_hasBase || point == m_base)
            return {};
        return through(cad::Transform2D::rotation(m_base, drawgeometry::angleOf(m_base, point)));
    }

  private:
    QPointF m_base;
    bool m_hasBase = false;
};

// _Scale: a base point, then the factor typed or given by a point's distance from the base.
class ScaleCommand : public TransformCommand {
  public:
    explicit ScaleCommand(CommandContext &context) : TransformCommand(QStringLiteral("_Scale"), context) {}

  protected:
    void selected() override { askPoint(QStringLiteral("指定基点:")); }
    void onPoint(const QPointF &point) override {
        m_base = point;
        m_hasBase = true;
        askFactor();
    }
    void onValue(double factor) override {
        const cad::Transform2D scale = cad::Transform2D::scaling(m_base, factor);
        if (!scale.isValid()) {
            message(QStringLiteral("比例因子必须为正且非零。"));
            return askFactor();
        }
        transformInPlace(scale);
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_hasBase)
            return {};
        return through(cad::Transform2D::scaling(m_base, drawgeometry::distance(m_base, point)));
    }

  private:
    void askFactor() { askDistance(QStringLiteral("指定比例因子:"), m_base); }
    QPointF m_base;
    bool m_hasBase = false;
};

// _Mirror: two points of the mirror line, then whether the source objects go (Y: mirrored in
// place) or stay (N, the default: mirrored copies beside them).
class MirrorCommand : public TransformCommand {
  public:
    enum class Step { First, Second, KeepSource };

    explicit MirrorCommand(CommandContext &context) : TransformCommand(QStringLiteral("_Mirror"), context) {}

  protected:
    void selected() override { go(Step::First); }
    void onPoint(const QPointF &point) override {
        if (m_step == Step::First) {
            m_first = point;
            return go(Step::Second);
        }
        m_mirror = cad::Transform2D::mirror(m_first, point);
        if (!m_mirror.isValid()) {
            message(QStringLiteral("镜像线的两点不能重合。"));
            return go(Step::Second);
        }
        go(Step::KeepSource);
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("Y"))
            transformInPlace(m_mirror);
        else
            addCopies(m_mirror);
        finish();
    }
    void onEnter() override {
        if (m_step == Step::KeepSource)
            return onKeyword(QStringLiteral("N"));
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Second)
            return {};
        return through(cad::Transform2D::mirror(m_first, point));
    }

  private:
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::First:
            return askPoint(QStringLiteral("指定镜像线的第一点:"));
        case Step::Second:
            return askPoint(QStringLiteral("指定镜像线的第二点:"), m_first);
        case Step::KeepSource:
            return askKeyword(QStringLiteral("要删除源对象吗？[是(Y)/否(N)] <N>:"));
        }
    }

    Step m_step = Step::First;
    QPointF m_first;
    cad::Transform2D m_mirror;
};

} // namespace

void registerTransformCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_Move"), [](CommandContext &c) {
        return std::make_unique<MoveCopyCommand>(QStringLiteral("_Move"), false, c);
    });
    dispatcher.registerCommand(QStringLiteral("_Copy"), [](CommandContext &c) {
        return std::make_unique<MoveCopyCommand>(QStringLiteral("_Copy"), true, c);
    });
    dispatcher.registerCommand(QStringLiteral("_Rotation"),
                               [](CommandContext &c) { return std::make_unique<RotateCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("_Scale"),
                               [](CommandContext &c) { return std::make_unique<ScaleCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("_Mirror"),
                               [](CommandContext &c) { return std::make_unique<MirrorCommand>(c); });
}
