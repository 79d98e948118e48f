/*
 * Connects the text style, dimension style and hatch dialogs to the command dispatcher. A style
 * command copies the drawing's styles under its lock, shows the dialog on those copies, and after
 * acceptance writes the result through writeStep as a single undo step. Changed dimension styles
 * also cause the dimensions using them to be redrawn within that step. The hatch command only
 * receives a callback that runs its dialog and hands back the options.
 */
#include "annotationcommands.h"

#include "commanddispatcher.h"
#include "dimensionblock.h"
#include "dimstyledialog.h"
#include "drawcontrol.h"
#include "hatchcommand.h"
#include "hatchdialog.h"
#include "modalcommand.h"
#include "modalrun.h"
#include "textstyledialog.h"
#include "writegroup.h"

#include <QSet>

namespace {

// Writes `change` to the drawing as one undo step. A change the drawing refuses part way is taken
// back whole, so a refused dialog leaves the drawing as it was.
cad::Status writeStep(DrawControl &control, const QString &name,
                      const std::function<cad::Status(cad::Document &)> &change) {
    // The shared pointer keeps the drawing alive for the whole step, even if the control moves on
    // to another one.
    const std::shared_ptr<ControlDrawing> drawing = control.drawing();
    std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
    // Any group still open is closed first, so this change does not end up inside an earlier step.
    closeWriteGroup(*drawing);
    cad::Document &doc = *drawing->document;
    const quint64 before = doc.revision();
    doc.beginGroup(name);
    const cad::Status status = change(doc);
    doc.endGroup();
    // The undo waits for endGroup so that the whole group is taken back at once. The revision
    // check matters when the change was refused before writing anything: undoing then would take
    // back an earlier step of the user.
    if (!status && doc.revision() != before)
        doc.undo();
    return status;
}

// Declared without a general body: only the two specialisations below exist, and another style
// type would fail at link time.
template <typename Style> cad::Status keepStyle(cad::Document &doc, const Style &style);

template <> cad::Status keepStyle(cad::Document &doc, const cad::TextStyle &style) {
    const cad::ObjectId id = doc.textStyleId(style.name);
    if (!id)
        return doc.addTextStyle(style);
    // An unchanged style is not written, so accepting the dialog without edits does not rewrite
    // every style.
    return *doc.textStyle(id) == style ? cad::Status::success() : doc.setTextStyle(id, style);
}

template <> cad::Status keepStyle(cad::Document &doc, const cad::DimStyle &style) {
    const cad::ObjectId id = doc.dimStyleId(style.name);
    if (!id)
        return doc.addDimStyle(style);
    return *doc.dimStyle(id) == style ? cad::Status::success() : doc.setDimStyle(id, style);
}

void runTextStyles(DrawControl &control, const ModalCommand::Show &show) {
    QVector<cad::TextStyle> styles;
    QString current;
    {
        // The lock covers only the copying and is released at the end of the block, so the drawing
        // is not held while the user works in the dialog.
        auto lock = control.drawingLock();
        const cad::Document &doc = *control.document();
        for (cad::ObjectId id : doc.textStyles())
            styles << *doc.textStyle(id);
        current = doc.variable(QStringLiteral("TEXTSTYLE")).toString();
    }
    QVector<cad::TextStyle> edited;
    // The callback copies the dialog's results into local variables. When show returns false
    // nothing is written and no message is reported.
    if (!show(new TextStyleDialog(styles, current, &control),
              std::function<void(TextStyleDialog &)>([&](TextStyleDialog &d) {
                  edited = d.styles();
                  current = d.current();
              })))
        return;
    const cad::Status status = writeStep(control, QStringLiteral("Vx_Style"), [&](cad::Document &doc) {
        // The first refused style ends the loop, and writeStep then takes back the styles written
        // before it.
        for (const cad::TextStyle &style : qAsConst(edited))
            if (const cad::Status s = keepStyle(doc, style); !s)
                return s;
        // Set after the styles, because the current one may be a style that was only just added.
        return doc.setVariable(QStringLiteral("TEXTSTYLE"), current);
    });
    control.reportMessage(status ? QStringLiteral("当前文字样式：%1").arg(current) : status.message);
}

// The dimensions of the layouts drawn in one of these styles get pictures in their new settings.
cad::Status redrawDimensions(cad::Document &doc, const QSet<QString> &styles) {
    for (cad::ObjectId layout : doc.layouts()) {
        for (cad::ObjectId id : doc.entities(layout)) {
            const auto *dim = doc.entity(id)->as<cad::DimensionGeom>();
            // Names are compared case-folded, matching how runDimStyles fills the set: a dimension
            // in "Iso-25" is found under "iso-25". An empty set redraws nothing.
            if (!dim || !cad::canDrawDimension(*dim) || !styles.contains(dim->style.toCaseFolded()))
                continue;
            if (const cad::Status s = cad::updateDimension(doc, id, *dim); !s)
                return s;
        }
    }
    return cad::Status::success();
}

void runDimStyles(DrawControl &control, const ModalCommand::Show &show) {
    QVector<cad::DimStyle> styles;
    QStringList textStyles;
    QString current;
    {
        auto lock = control.drawingLock();
        const cad::Document &doc = *control.document();
        for (cad::ObjectId id : doc.dimStyles())
            styles << *doc.dimStyle(id);
        // The dialog gets the text style names as well, read under the same lock so that both
        // lists describe the same state of the drawing.
        for (cad::ObjectId id : doc.textStyles())
            textStyles << doc.nameOf(id);
        current = doc.variable(QStringLiteral("DIMSTYLE")).toString();
    }
    QVector<cad::DimStyle> edited;
    if (!show(new DimStyleDialog(styles, current, textStyles, &control),
              std::function<void(DimStyleDialog &)>([&](DimStyleDialog &d) {
                  edited = d.styles();
                  current = d.current();
              })))
        return;
    const cad::Status status = writeStep(control, QStringLiteral("Vx_Dimstyle"), [&](cad::Document &doc) {
        QSet<QString> changed;
        for (const cad::DimStyle &style : qAsConst(edited)) {
            const cad::ObjectId id = doc.dimStyleId(style.name);
            // The comparison must come before keepStyle, after which old and new would be equal.
            // With A untouched, B edited and C new, only B enters the set; C had no earlier
            // settings to redraw from.
            if (id && !(*doc.dimStyle(id) == style))
                changed.insert(style.name.toCaseFolded());
            if (const cad::Status s = keepStyle(doc, style); !s)
                return s;
        }
        // Runs once all styles are stored, so the new pictures use the new settings. A failure
        // here takes back the style changes too.
        if (const cad::Status s = redrawDimensions(doc, changed); !s)
            return s;
        return doc.setVariable(QStringLiteral("DIMSTYLE"), current);
    });
    control.reportMessage(status ? QStringLiteral("当前标注样式：%1").arg(current) : status.message);
}

struct ModalEntry {
    const char *name;
    ModalCommand::Work work;
};
// A further modal style command needs only a row here; registration walks the table.
const ModalEntry kStyleCommands[] = {
    {"Vx_Style", runTextStyles},
    {"Vx_Dimstyle", runDimStyles},
};

} // namespace

void registerAnnotationCommands(DrawControl &control) {
    CommandDispatcher &commands = control.commands();
    for (const ModalEntry &entry : kStyleCommands) {
        const QString name = QString::fromLatin1(entry.name);
        // The factory builds a new command for each call. Name and work are copied into it, but
        // control is held by reference and must outlive the registered commands.
        commands.registerCommand(name, [&control, name, work = entry.work](CommandContext &) {
            return std::unique_ptr<Command>(new ModalCommand(name, control, work));
        });
    }
    // Options and mode are the caller's own variables, written only by the callback that reads the
    // dialog. The choice of boundary is reduced to two modes: selecting objects, or otherwise
    // picking points.
    registerHatchCommand(commands, [&control](cad::HatchOptions &options, HatchBoundaryMode &mode) {
        return runModal(new HatchDialog(options, &control), std::function<void(HatchDialog &)>([&](HatchDialog &d) {
                            options = d.options();
                            mode = d.selectObjects() ? HatchBoundaryMode::SelectObjects
                                                     : HatchBoundaryMode::PickPoints;
                        }));
    });
}
