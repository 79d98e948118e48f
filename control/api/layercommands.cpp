/*
 * Registers the commands for layers and object properties, some with a dialog and some that act at
 * once. The dialog commands for colour, linetype, lineweight and properties follow one path: read
 * the present values under the drawing's mutex, show the dialog without holding it, then write
 * everything inside one UndoStep and report once that has closed. The layer manager differs: its
 * undo group stays open while the dialog applies edits directly. Both tables at the end feed
 * registerLayerCommands(), which ties each name to its function.
 */
#include "layercommands.h"

#include "commanddispatcher.h"
#include "drawcontrol.h"
#include "layermanagerdialog.h"
#include "modalcommand.h"
#include "propertiesdialog.h"
#include "propertychoosers.h"
#include "writegroup.h"

namespace {

// Several changes that undo as one step; the drawing is locked while it lasts.
class UndoStep {
  public:
    // The document is fetched after the mutex is taken, and that same document is kept for
    // endGroup(), so begin and end meet on one object. An earlier write group has to be closed
    // before beginGroup(), or those writes would be mixed into this step.
    UndoStep(std::shared_ptr<ControlDrawing> drawing, const QString &name)
        : m_drawing(std::move(drawing)), m_lock(m_drawing->mutex), m_document(m_drawing->document) {
        closeWriteGroup(*m_drawing); // writes made before the command are a step of their own
        m_document->beginGroup(name);
    }
    ~UndoStep() { m_document->endGroup(); }
    cad::Document &document() const { return *m_document; }

  private:
    // The order of these members matters: the lock needs m_drawing, and m_document is read under
    // the lock. On destruction the group ends in the destructor's body, before the members go and
    // the mutex is released.
    std::shared_ptr<ControlDrawing> m_drawing;
    std::lock_guard<QRecursiveMutex> m_lock;
    std::shared_ptr<cad::Document> m_document;
};

// Applies `change` to every selected object; the number of objects the drawing refused (on a
// locked layer).
int changeSelection(const ControlDrawing &drawing, cad::Document &doc,
                    const std::function<void(cad::EntityProps &)> &change) {
    int refused = 0;
    for (cad::ObjectId id : drawing.selection) {
        const cad::Entity *entity = doc.entity(id);
        // An id whose entity was erased is passed over and not counted as refused.
        if (!entity)
            continue;
        // The change is made on a copy and handed to setEntity(), so the document can refuse it
        // and the stored entity stays whole.
        cad::Entity value = *entity;
        change(value.props.edit());
        if (!doc.setEntity(id, value))
            ++refused;
    }
    return refused;
}

// After a current property changed (and the selection with it): the host's properties panel shows
// the new value at once, also with nothing selected.
void propertyChanged(DrawControl &control, int refused) {
    // Called after the caller's UndoStep has gone out of scope, so whoever is told here finds the
    // group ended and this command's lock released.
    control.selectionChanged();
    if (refused > 0)
        control.reportMessage(QStringLiteral("%1 个对象在锁定的图层上，未修改。").arg(refused));
}

// Reads the document without locking; the caller must hold the drawing's mutex.
QStringList loadedLinetypes(const cad::Document &doc) {
    QStringList names;
    for (cad::ObjectId id : doc.linetypes())
        names << doc.nameOf(id);
    return names;
}

// ---- the layer manager: every edit of one session undoes as one step

void runLayerManager(DrawControl &control, const ModalCommand::Show &show) {
    const std::shared_ptr<ControlDrawing> drawing = control.drawing();
    std::shared_ptr<cad::Document> document;
    {
        // The mutex is held just long enough to open the group. Keeping it for the whole dialog
        // would block other threads that need the drawing until the user closes it.
        std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
        closeWriteGroup(*drawing);
        document = drawing->document;
        document->beginGroup(QStringLiteral("VxLayerManager"));
    }
    // The session ends on this document even when the control replaced it meanwhile.
    struct SessionEnd {
        std::shared_ptr<ControlDrawing> drawing;
        std::shared_ptr<cad::Document> document;
        // Runs on each way out of the function. It uses the document saved at the start, since
        // drawing->document may by then be another one, on which no group was begun.
        ~SessionEnd() {
            std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
            document->endGroup();
        }
    } end{drawing, document};

    const DrawingRef ref(drawing);
    // Each edit asks for access anew, so an edit made after the drawing is gone returns a failure
    // the dialog can show instead of reaching a document no longer in use.
    const WithDocument withDocument = [ref](const DocumentWork &work) {
        const DrawingAccess access = ref.access();
        if (!access)
            return cad::Status::failure(QStringLiteral("图形已关闭，无法修改图层"));
        return work(access.document());
    };
    // The callback is empty because there is no result to collect: the edits have already been
    // applied through `withDocument`.
    show(new LayerManagerDialog(withDocument, &control), std::function<void(LayerManagerDialog &)>());
}

// ---- the current properties, given to the selected objects too

void chooseCurrentColor(DrawControl &control, const ModalCommand::Show &show) {
    cad::CadColor color;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        color = control.drawing()->document->currentColor();
    }
    // A cancelled dialog returns before any UndoStep exists, so no empty step is left in the undo
    // history.
    if (!show(cad::makeColorChooser(&control, false, color),
              std::function<void(ColorChooserDialog &)>(
                  [&color](ColorChooserDialog &d) { color = d.color(); })))
        return;
    int refused = 0;
    {
        UndoStep step(control.drawing(), QStringLiteral("Vx_Color"));
        // The current colour and the selected objects change in the same group, so one undo takes
        // back both.
        step.document().setCurrentColor(color);
        refused = changeSelection(*control.drawing(), step.document(),
                                  [&color](cad::EntityProps &props) { props.color = color; });
    }
    propertyChanged(control, refused);
}

void chooseCurrentLinetype(DrawControl &control, const ModalCommand::Show &show) {
    QString linetype;
    QStringList loaded;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        const cad::Document &doc = *control.drawing()->document;
        linetype = doc.variable(QStringLiteral("CELTYPE")).toString();
        loaded = loadedLinetypes(doc);
    }
    QVariant chosen;
    // Two cases end here without a change: the dialog was not accepted, or it was accepted without
    // a valid choice.
    if (!show(cad::makeLinetypeChooser(&control, false, loaded, linetype),
              std::function<void(ChoiceListDialog &)>(
                  [&chosen](ChoiceListDialog &d) { chosen = d.value(); })) ||
        !chosen.isValid())
        return;
    linetype = chosen.toString();
    int refused = 0;
    {
        UndoStep step(control.drawing(), QStringLiteral("Vx_Linetype"));
        const cad::Status status = step.document().setVariable(QStringLiteral("CELTYPE"), linetype);
        // A refused linetype stops the command before the selection is touched, so the objects and
        // the current property do not drift apart. The UndoStep still ends its group on this
        // return.
        if (!status) {
            control.reportMessage(status.message);
            return;
        }
        refused = changeSelection(*control.drawing(), step.document(),
                                  [&linetype](cad::EntityProps &props) { props.linetype = linetype; });
    }
    propertyChanged(control, refused);
}

void chooseCurrentLineweight(DrawControl &control, const ModalCommand::Show &show) {
    int lineweight = cad::Lineweight::ByLayer;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        lineweight = control.drawing()->document->variable(QStringLiteral("CELWEIGHT")).toInt();
    }
    QVariant chosen;
    if (!show(cad::makeLineweightChooser(&control, false, lineweight),
              std::function<void(ChoiceListDialog &)>(
                  [&chosen](ChoiceListDialog &d) { chosen = d.value(); })) ||
        !chosen.isValid())
        return;
    lineweight = chosen.toInt();
    int refused = 0;
    {
        UndoStep step(control.drawing(), QStringLiteral("Vx_LWeight"));
        const cad::Status status = step.document().setVariable(QStringLiteral("CELWEIGHT"), lineweight);
        // As with the linetype, the document judges the value first, and the selected objects get
        // it only when it was accepted.
        if (!status) {
            control.reportMessage(status.message);
            return;
        }
        refused = changeSelection(*control.drawing(), step.document(),
                                  [lineweight](cad::EntityProps &props) { props.lineweight = lineweight; });
    }
    propertyChanged(control, refused);
}

// ---- the properties palette: the selected objects' properties, the current ones with none selected

void showProperties(DrawControl &control, const ModalCommand::Show &show) {
    QVector<cad::ObjectId> ids;
    cad::PropertySheet sheet;
    QStringList layers;
    QStringList linetypes;
    {
        std::lock_guard<QRecursiveMutex> lock(control.drawing()->mutex);
        const cad::Document &doc = *control.drawing()->document;
        for (cad::ObjectId id : qAsConst(control.drawing()->selection)) {
            // The ids are copied here without erased objects, and the edits later go to this list,
            // not to whatever is selected by the time the dialog closes.
            if (doc.entity(id))
                ids.append(id);
        }
        sheet = cad::propertySheet(doc, ids);
        for (cad::ObjectId id : doc.layers())
            layers << doc.nameOf(id);
        linetypes = loadedLinetypes(doc);
    }
    QVector<QPair<QString, QVariant>> edits;
    // Accepting the dialog with no edits counts as a cancel: no undo step and no notification.
    if (!show(new PropertiesDialog(sheet, layers, linetypes, &control),
              std::function<void(PropertiesDialog &)>([&edits](PropertiesDialog &d) { edits = d.edits(); })) ||
        edits.isEmpty())
        return;
    QStringList problems;
    int refused = 0;
    {
        UndoStep step(control.drawing(), QStringLiteral("Vx_Properties"));
        cad::Document &doc = step.document();
        const auto note = [&problems](const cad::Status &status) {
            // Each message is kept once: an unknown linetype given to 50 objects is reported one
            // time, not 50.
            if (!status && !problems.contains(status.message))
                problems << status.message;
        };
        // With no objects the edits go to the current properties; with objects the current
        // properties stay as they are.
        if (ids.isEmpty()) {
            for (const auto &[key, value] : qAsConst(edits))
                note(cad::setCurrentProperty(doc, key, value));
        }
        for (cad::ObjectId id : qAsConst(ids)) {
            const cad::Entity *entity = doc.entity(id);
            const cad::Layer *layer = entity ? doc.layerByName(entity->props->layer) : nullptr;
            // Locked layers are checked before any edit is tried, so such an object adds one to
            // `refused` and no message of its own. An object erased while the dialog was open is
            // skipped and adds 0.
            if (!entity || (layer && layer->locked)) {
                refused += entity ? 1 : 0;
                continue;
            }
            cad::Entity value = *entity;
            bool any = false;
            for (const auto &[key, edit] : qAsConst(edits)) {
                const cad::Status status = cad::setEntityProperty(value, key, edit);
                note(status);
                // One accepted edit is enough to write the object. If a new colour is accepted and
                // a new layer is not, the colour is stored and the layer's message is reported.
                any = any || status.ok;
            }
            if (any)
                note(doc.setEntity(id, value));
        }
    }
    // Messages wait until the step has closed, so the host is not called with this command's lock
    // held.
    for (const QString &problem : qAsConst(problems))
        control.reportMessage(problem);
    propertyChanged(control, refused);
}

// ---- layer switches without a dialog

void openAllLayers(DrawControl &control) {
    UndoStep step(control.drawing(), QStringLiteral("_OpenAllLayer"));
    cad::Document &doc = step.document();
    for (cad::ObjectId id : doc.layers()) {
        // The whole layer is copied and only the two switches are changed, so its other properties
        // go back as they were.
        cad::Layer layer = *doc.layer(id);
        layer.on = true;
        layer.frozen = false;
        doc.setLayer(id, layer);
    }
}

void switchOffSelectedLayers(DrawControl &control) {
    QStringList switchedOff;
    {
        UndoStep step(control.drawing(), QStringLiteral("_SelOffLayer"));
        cad::Document &doc = step.document();
        ControlDrawing &drawing = *control.drawing();
        QVector<cad::ObjectId> layers;
        for (cad::ObjectId id : qAsConst(drawing.selection)) {
            const cad::Entity *entity = doc.entity(id);
            const cad::ObjectId layer = entity ? doc.layerId(entity->props->layer) : cad::kNoObject;
            // Each layer is listed once: three objects on two layers give two entries, and no name
            // appears twice in the final message.
            if (layer != cad::kNoObject && !layers.contains(layer))
                layers.append(layer);
        }
        for (cad::ObjectId id : layers) {
            cad::Layer layer = *doc.layer(id);
            layer.on = false;
            // A layer the document refuses to change is left out of the message.
            if (doc.setLayer(id, layer))
                switchedOff << layer.name;
        }
        // Objects that can no longer be seen cannot stay picked (Delete would erase them unseen).
        drawing.selection.erase(std::remove_if(drawing.selection.begin(), drawing.selection.end(),
                                               [&doc](cad::ObjectId id) {
                                                   const cad::Entity *e = doc.entity(id);
                                                   const cad::Layer *l =
                                                       e ? doc.layerByName(e->props->layer) : nullptr;
                                                   // The layer's state is read after the switching, so
                                                   // objects on a layer that was off before are dropped
                                                   // too, as are erased objects and those whose layer
                                                   // is not found. Objects on a layer that refused to
                                                   // go off stay selected.
                                                   return !l || !l->on;
                                               }),
                                drawing.selection.end());
    }
    if (switchedOff.isEmpty()) {
        control.reportMessage(QStringLiteral("未选择对象。请先选择要关闭其图层的对象。"));
        return;
    }
    // Sent after the step has closed and the selection has been trimmed, so listeners see the
    // final selection.
    control.selectionChanged();
    control.reportMessage(QStringLiteral("已关闭图层：%1").arg(switchedOff.join(QStringLiteral("，"))));
}

// A command that does its work when it starts.
class ImmediateWork : public Command {
  public:
    ImmediateWork(const QString &name, DrawControl &control, void (*work)(DrawControl &))
        : Command(name), m_control(control), m_work(work) {}
    void start() override {
        // The work runs to its end inside start(), and finish() follows at once, so the command
        // never waits for input.
        m_work(m_control);
        finish();
    }

  private:
    DrawControl &m_control;
    void (*m_work)(DrawControl &);
};

struct ModalEntry {
    const char *name;
    ModalCommand::Work work;
};
// A new dialog command needs only a row here; registration goes through the whole table.
const ModalEntry kModalCommands[] = {
    {"VxLayerManager", runLayerManager},
    {"Vx_Color", chooseCurrentColor},
    {"Vx_Linetype", chooseCurrentLinetype},
    {"Vx_LWeight", chooseCurrentLineweight},
    {"Vx_Properties", showProperties},
};

struct ImmediateEntry {
    const char *name;
    void (*work)(DrawControl &);
};
const ImmediateEntry kImmediateCommands[] = {
    {"_OpenAllLayer", openAllLayers},
    {"_SelOffLayer", switchOffSelectedLayers},
};

} // namespace

void registerLayerCommands(DrawControl &control) {
    CommandDispatcher &commands = control.commands();
    for (const ModalEntry &entry : kModalCommands) {
        const QString name = QString::fromLatin1(entry.name);
        // The name and function are captured by value because the loop's variables are gone when
        // the command is started. `control` is captured by reference and must outlive the
        // registration. Each start builds a new command object, so no state carries over from an
        // earlier run.
        commands.registerCommand(name, [&control, name, work = entry.work](CommandContext &) {
            return std::unique_ptr<Command>(new ModalCommand(name, control, work));
        });
    }
    for (const ImmediateEntry &entry : kImmediateCommands) {
        const QString name = QString::fromLatin1(entry.name);
        commands.registerCommand(name, [&control, name, work = entry.work](CommandContext &) {
            return std::unique_ptr<Command>(new ImmediateWork(name, control, work));
        });
    }
}
