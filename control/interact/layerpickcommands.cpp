// LAYISO, LAYFRZ, LAYLCK and LAYMCUR: the layers of the selected objects isolated (every other layer
// switched off), frozen, locked, or made current, the objects asked for when none is selected. Each
// is one undo step, made once the objects are given, so Esc before changes nothing.
#include "commanddispatcher.h"
#include "document.h"
#include "drawcommands.h"
#include "modifycommand.h"
#include "selectionquery.h"

namespace {

enum class LayerAction { Isolate, Freeze, Lock, MakeCurrent };

class LayerPickCommand : public ModifyCommand {
  public:
    LayerPickCommand(const QString &name, LayerAction action, CommandContext &context)
        : ModifyCommand(name, context), m_action(action) {}

    void start() override {
        const QVector<cad::ObjectId> selected = pickFirstObjects();
        // The current layer is one layer: objects on several ask for the one whose layer it becomes.
        if (!selected.isEmpty() && (m_action != LayerAction::MakeCurrent || layersOf(selected).size() == 1))
            return apply(selected);
        if (!selected.isEmpty())
            message(QStringLiteral("选定的对象位于多个图层上。"));
        if (m_action == LayerAction::Isolate)
            return askObjects(QStringLiteral("选择要隔离的图层上的对象:"));
        askObject(objectPrompt());
    }

  protected:
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (ids.isEmpty())
            return finish();
        apply(ids);
    }
    void onObject(cad::ObjectId id) override {
        if (!id) {
            fail(QStringLiteral("未找到对象。"));
            return askObject(objectPrompt());
        }
        apply({id});
    }

  private:
    QString objectPrompt() const {
        switch (m_action) {
        case LayerAction::Freeze:
            return QStringLiteral("选择要冻结的图层上的对象:");
        case LayerAction::Lock:
            return QStringLiteral("选择要锁定的图层上的对象:");
        default:
            return QStringLiteral("选择将使其图层成为当前图层的对象:");
        }
    }
    // The objects selected before the command that it may take (none on locked, off or frozen layers).
    QVector<cad::ObjectId> pickFirstObjects() const {
        QVector<cad::ObjectId> out;
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        for (cad::ObjectId id : context().pickFirst()) {
            const cad::Entity *e = doc ? doc->entity(id) : nullptr;
            if (e && selectionquery::isPickable(*doc, *e))
                out.append(id);
        }
        return out;
    }
    // The layers of the live objects among `ids`, each once, in the order of the objects.
    QVector<cad::ObjectId> layersOf(const QVector<cad::ObjectId> &ids) const {
        QVector<cad::ObjectId> layers;
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        for (cad::ObjectId id : ids) {
            const cad::Entity *e = doc ? doc->entity(id) : nullptr;
            const cad::ObjectId layer = e ? doc->layerId(e->props->layer) : cad::kNoObject;
            if (layer != cad::kNoObject && !layers.contains(layer))
                layers.append(layer);
        }
        return layers;
    }

    void apply(const QVector<cad::ObjectId> &ids) {
        const QVector<cad::ObjectId> layers = layersOf(ids);
        if (layers.isEmpty())
            return finish();
        QStringList changed, refused;
        QString current;
        changeDrawing([&](cad::Document &doc) {
            // A layer the drawing refuses to change (the current one frozen) is said and left out.
            const auto write = [&](cad::ObjectId id, const std::function<void(cad::Layer &)> &edit) {
                cad::Layer layer = *doc.layer(id);
                edit(layer);
                if (const cad::Status status = doc.setLayer(id, layer); !status)
                    refused << status.message;
                else
                    changed << layer.name;
            };
            switch (m_action) {
            case LayerAction::Isolate:
                for (cad::ObjectId id : doc.layers()) {
                    if (!layers.contains(id) && doc.layer(id)->on)
                        write(id, [](cad::Layer &l) { l.on = false; });
                }
                // New objects must not go onto a layer that is switched off.
                if (!layers.contains(doc.layerId(doc.currentLayer())) &&
                    doc.setCurrentLayer(doc.layer(layers.first())->name))
                    current = doc.currentLayer();
                break;
            case LayerAction::Freeze:
                for (cad::ObjectId id : layers)
                    write(id, [](cad::Layer &l) { l.frozen = true; });
                break;
            case LayerAction::Lock:
                for (cad::ObjectId id : layers)
                    write(id, [](cad::Layer &l) { l.locked = true; });
                break;
            case LayerAction::MakeCurrent:
                if (const cad::Status status = doc.setCurrentLayer(doc.layer(layers.first())->name))
                    current = doc.currentLayer();
                else
                    refused << status.message;
                break;
            }
            return cad::Status::success();
        });
        for (const QString &why : qAsConst(refused))
            fail(why);
        switch (m_action) {
        case LayerAction::Isolate:
            message(QStringLiteral("已隔离图层：%1").arg(namesOf(layers).join(QStringLiteral("，"))));
            break;
        case LayerAction::Freeze:
            if (!changed.isEmpty())
                message(QStringLiteral("已冻结图层：%1").arg(changed.join(QStringLiteral("，"))));
            break;
        case LayerAction::Lock:
            if (!changed.isEmpty())
                message(QStringLiteral("已锁定图层：%1").arg(changed.join(QStringLiteral("，"))));
            break;
        case LayerAction::MakeCurrent:
            break;
        }
        if (!current.isEmpty())
            message(QStringLiteral("%1 现在是当前图层。").arg(current));
        // Objects on a layer switched off or frozen can no longer stay picked (Delete would erase them
        // unseen); the layer of the others is what the command was about.
        clearPickFirst();
        finish();
    }
    QStringList namesOf(const QVector<cad::ObjectId> &layers) const {
        QStringList names;
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        for (cad::ObjectId id : layers) {
            if (const cad::Layer *layer = doc ? doc->layer(id) : nullptr)
                names << layer->name;
        }
        return names;
    }

    LayerAction m_action;
};

} // namespace

void registerLayerPickCommands(CommandDispatcher &dispatcher) {
    const struct {
        const char *name;
        LayerAction action;
    } commands[] = {
        {"LAYISO", LayerAction::Isolate},
        {"LAYFRZ", LayerAction::Freeze},
        {"LAYLCK", LayerAction::Lock},
        {"LAYMCUR", LayerAction::MakeCurrent},
    };
    for (const auto &command : commands) {
        const QString name = QString::fromLatin1(command.name);
        const LayerAction action = command.action;
        dispatcher.registerCommand(name, [name, action](CommandContext &context) {
            return std::make_unique<LayerPickCommand>(name, action, context);
        });
    }
}
