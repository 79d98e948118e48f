/*
 * Registers commands that each run one function around a dialog. Each function copies what it
 * needs from the drawing under the lock, releases it while the dialog is open, and applies the
 * result only if the dialog was accepted by the show callback.
 */
#include "dialogcommands.h"

#include "commanddispatcher.h"
#include "drawcontrol.h"
#include "drawingview.h"
#include "modalcommand.h"
#include "pointstyledialog.h"
#include "quickselectdialog.h"
#include "renderer.h"
#include "writegroup.h"

#include <QPixmap>

namespace {

// A point of the figure `pdmode` as the drawing shows it, black on white.
QIcon pointFigure(int pdmode) {
    constexpr int kSize = 40;
    cad::Document sample;
    // The sample document lives only for this picture, so it needs no undo records.
    sample.setUndoEnabled(false);
    sample.setVariable(QStringLiteral("PDMODE"), pdmode);
    sample.setVariable(QStringLiteral("PDSIZE"), -50.0); // half the picture's height
    cad::Entity point;
    point.geom = cad::PointGeom{QPointF()};
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    cad::RenderOptions options = cad::RenderOptions::fromDocument(sample, Qt::white);
    options.antialias = true;
    // At scale 1 and centred on the origin, the point at (0, 0) lands in the middle of the 40
    // pixel picture.
    cad::renderEntityValues(painter, sample, {point}, cad::ViewTransform(QSize(kSize, kSize), QPointF(), 1),
                            options);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}

void choosePointStyle(DrawControl &control, const ModalCommand::Show &show) {
    int pdmode = 0;
    double pdsize = 0;
    {
        // This scope ends before the dialog opens; holding the lock while the user decides would
        // keep a worker's open or save waiting.
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        const cad::Document &doc = *control.drawing()->document;
        pdmode = doc.variable(QStringLiteral("PDMODE")).toInt();
        pdsize = doc.variable(QStringLiteral("PDSIZE")).toDouble();
    }
    // When show answers false, the function returns without touching the control or the drawing
    // again.
    if (!show(new PointStyleDialog(pdmode, pdsize, pointFigure, &control),
              std::function<void(PointStyleDialog &)>([&](PointStyleDialog &d) {
                  pdmode = d.pointMode();
                  pdsize = d.pointSize();
              })))
        return;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        closeWriteGroup(*control.drawing()); // the dialog's change is a step of its own
        cad::Document &doc = *control.drawing()->document;
        doc.beginGroup(QStringLiteral("Vx_ddptype"));
        const cad::Status mode = doc.setVariable(QStringLiteral("PDMODE"), pdmode);
        // PDSIZE is set only after PDMODE succeeded; otherwise the first failure is carried over,
        // so the one test below covers both.
        const cad::Status size = mode ? doc.setVariable(QStringLiteral("PDSIZE"), pdsize) : mode;
        doc.endGroup();
        if (!size) {
            control.reportMessage(size.message);
            return;
        }
    }
    control.Regen();
    // With mode 34 and size 2.5 the line reads "PDMODE=34  PDSIZE=2.5000".
    control.reportMessage(QStringLiteral("PDMODE=%1  PDSIZE=%2").arg(pdmode).arg(pdsize, 0, 'f', 4));
}

void quickSelect(DrawControl &control, const ModalCommand::Show &show) {
    QVector<quickselect::Item> items;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        // The dialog works on this list, taken for the current space only, and not on the locked
        // document.
        items = quickselect::itemsOf(*control.drawing()->document, control.currentSpace());
    }
    QVector<cad::ObjectId> chosen;
    if (!show(new QuickSelectDialog(items, control.pickFirst(), &control),
              std::function<void(QuickSelectDialog &)>([&chosen](QuickSelectDialog &d) { chosen = d.selection(); })))
        return;
    // An accepted dialog with nothing chosen still passes its empty list on and reports a count of
    // 0.
    control.setPickFirst(chosen);
    control.reportMessage(QStringLiteral("已选定 %1 个项目。").arg(chosen.size()));
}

struct Entry {
    const char *name;
    ModalCommand::Work work;
};
const Entry kCommands[] = {
    {"Vx_ddptype", choosePointStyle},
    {"Vx_QuickSelect", quickSelect},
};

} // namespace

void registerDialogCommands(DrawControl &control) {
    CommandDispatcher &commands = control.commands();
    for (const Entry &entry : kCommands) {
        const QString name = QString::fromLatin1(entry.name);
        // The name and function are captured by value because the loop's locals are gone when the
        // command is started.
        commands.registerCommand(name, [&control, name, work = entry.work](CommandContext &) {
            return std::unique_ptr<Command>(new ModalCommand(name, control, work));
        });
    }
}
