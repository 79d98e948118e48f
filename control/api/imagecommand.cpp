/*
 * Asks for a picture file, an insertion point, a width and a rotation, and then adds one picture
 * entity to the current space. Each answer is stored in m_placement and moves m_step on, and
 * m_step decides how the next value, Enter or preview is understood. The document is touched only
 * in apply(), so a command stopped before that leaves the drawing as it was.
 */
#include "imagecommand.h"

#include "commanddispatcher.h"
#include "dialogcommand.h"
#include "drawcontrol.h"
#include "drawgeometry.h"
#include "dxfimages.h"

#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace {

class ImageCommand : public DialogCommand {
  public:
    explicit ImageCommand(DrawControl &control) : DialogCommand(QStringLiteral("_InsertImage"), control) {}

    void start() override {
        QString drawing;
        {
            // The lock covers only the reading of the path and is released before the dialog
            // opens, so the drawing is not blocked while the user browses.
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                drawing = doc->filePath();
        }
        QString path;
        const int result = chooseExistingFile(
            QStringLiteral("选择图像文件"), drawing.isEmpty() ? QString() : QFileInfo(drawing).absolutePath(),
            QStringLiteral("图像文件 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)"),
            QStringLiteral("imageFileDialog"), path);
        if (result == kGone)
            return;
        if (result != QDialog::Accepted) {
            message(QStringLiteral("*取消*"));
            return finish();
        }
        // Only the header is read: the picture itself is decoded when it is drawn.
        QImageReader reader(path);
        m_pixels = reader.size();
        // Both sides must be at least one pixel: frame() divides by the pixel width, and a zero
        // height would give an outline with no area.
        if (!reader.canRead() || m_pixels.width() < 1 || m_pixels.height() < 1) {
            fail(
                QStringLiteral("无法读取图像“%1”：%2").arg(QFileInfo(path).fileName(), reader.errorString()));
            return finish();
        }
        m_file = cad::storedPicturePath(path, drawing);
        m_placement.width = 1;
        askPoint(QStringLiteral("指定插入点 <0,0>:"));
    }

  protected:
    void onPoint(const QPointF &point) override {
        m_placement.insertion = point;
        askScale();
    }
    void onValue(double value) override {
        // Scale and rotation arrive through the same call. A scale of zero, below zero, infinite
        // or NaN is refused and asked for again, with the earlier width kept as the default;
        // `!(value > 0)` is written that way round so that NaN fails too.
        if (m_step == Step::Scale) {
            if (!(value > 0) || !std::isfinite(value)) {
                fail(QStringLiteral("比例因子必须大于 0。"));
                return askScale();
            }
            m_placement.width = value;
            return askRotation();
        }
        m_placement.rotation = value;
        apply();
    }
    // Enter accepts the default the prompt shows: the origin for the point, otherwise the width or
    // rotation already in m_placement.
    void onEnter() override {
        switch (m_step) {
        case Step::Point:
            return onPoint(QPointF());
        case Step::Scale:
            return askRotation();
        case Step::Rotation:
            return apply();
        }
    }
    QVector<cad::Entity> previewAt(const QPointF &at) const override {
        // A copy is changed, so moving the cursor never alters the answers given so far.
        cad::PicturePlacement p = m_placement;
        QVector<cad::Entity> out;
        switch (m_step) {
        case Step::Point:
            p.insertion = at;
            break;
        // With the cursor exactly on the insertion point the distance is 0, and the width stays as
        // it was instead of collapsing the outline.
        case Step::Scale:
            if (const double d = drawgeometry::distance(p.insertion, at); d > 0)
                p.width = d;
            out.append(makeEntity(cad::LineGeom{p.insertion, at}));
            break;
        case Step::Rotation:
            p.rotation = drawgeometry::angleOf(p.insertion, at);
            out.append(makeEntity(cad::LineGeom{p.insertion, at}));
            break;
        }
        out.append(makeEntity(frame(p)));
        return out;
    }

  private:
    enum class Step { Point, Scale, Rotation };

    void askScale() {
        m_step = Step::Scale;
        askDistance(QStringLiteral("指定缩放比例因子 <%1>:").arg(m_placement.width), m_placement.insertion);
    }
    void askRotation() {
        m_step = Step::Rotation;
        askAngle(QStringLiteral("指定旋转角度 <%1>:").arg(m_placement.rotation), m_placement.insertion);
    }

    // The picture's outline where it would go.
    cad::PolylineGeom frame(const cad::PicturePlacement &p) const {
        // The height follows the pixel proportions: 400 x 200 pixels at width 10 give height 5.
        // Turned by 90 degrees, `along` is (0,1) and `up` is (-1,0), so the corners lie at (0,0),
        // (0,10), (-5,10) and (-5,0) from the insertion point.
        const double height = p.width * m_pixels.height() / m_pixels.width();
        const double radians = p.rotation * M_PI / 180;
        const QPointF along(std::cos(radians), std::sin(radians)), up(-along.y(), along.x());
        cad::PolylineGeom outline;
        outline.closed = true;
        for (const QPointF &corner :
             {QPointF(), along * p.width, along * p.width + up * height, up * height}) {
            cad::PolylineVertex vertex;
            vertex.point = p.insertion + corner;
            outline.vertices.append(vertex);
        }
        return outline;
    }

    void apply() {
        const cad::ObjectId space = context().currentSpace();
        const bool done = change([&](cad::Document &doc) {
            std::string definition;
            // The definition stays when the insert is undone: a picture no entity shows is harmless.
            if (auto keep = cad::withImageDefinition(doc.drawingKeep(), m_file, m_pixels, &definition))
                doc.setDrawingKeep(std::move(keep));
            return doc.addEntity(space, makeEntity(cad::pictureEntity(definition, m_pixels, m_placement)));
        });
        if (done)
            message(QStringLiteral("已插入图像“%1”。").arg(m_file));
        finish();
    }

    Step m_step = Step::Point;
    QString m_file;
    QSize m_pixels;
    cad::PicturePlacement m_placement;
};

} // namespace

void registerImageCommand(DrawControl &control) {
    control.commands().registerCommand(QStringLiteral("_InsertImage"), [&control](CommandContext &) {
        return std::make_unique<ImageCommand>(control);
    });
}
