/*
 * Prepares the drawing's review layer and moves the dimensions onto it. ensureReviewLayer finds or
 * adds the layer and makes it current; moveDimensionsToReviewLayer reassigns whatever lies on the
 * dimension layer and then erases that layer. The second does not create its target, so the first
 * has to succeed before it. The library's records are held in unique_ptr, so that early returns
 * free them too.
 */
#include "reviewlayer.h"

#include "layerrecords.h"
#include "qaxwidget.h"
#include "zodivozlib.h"

#include <QDebug>

#include <memory>

using namespace ZoDivoZLib;

const QString g_reviewLayerName = QStringLiteral("Examine");

namespace {
const char *const kDimensionLayer = "VxDimLayer";
constexpr int kLayerNameCode = 8; // the group code of a layer name
} // namespace

bool ensureReviewLayer(QAxWidget *control) {
    if (!control)
        return false;
    VxDrawApplication application;
    const std::unique_ptr<IVxDrawDatabase> database(application.WorkingDatabase());
    if (!database)
        return false;
    const std::unique_ptr<IVxDrawLayerTable> table(database->GetLayerTable());
    const std::unique_ptr<IVxDrawLayerTableRecord> existing(table ? table->GetAt(g_reviewLayerName, false)
                                                                  : nullptr);
    // An existing layer may have been switched off; it is turned on again and keeps its colour.
    if (existing) {
        existing->SetIsOff(false);
        return database->SetCurrentlyLayerName(g_reviewLayerName);
    }
    // A failed call yields an invalid variant, whose toLongLong is 0; the lookup below is then
    // skipped.
    const qlonglong id = control->dynamicCall("AddLayer(const QString&)", g_reviewLayerName).toLongLong();
    const std::unique_ptr<IVxDrawLayerTableRecord> created(
        VxObject::cast<IVxDrawLayerTableRecord>(id ? database->ObjectIdToObject(id) : nullptr));
    if (!created) {
        qWarning() << "review layer: the control added no layer" << g_reviewLayerName;
        return false;
    }
    VxDrawVcCmColor color;
    color.SetRGB(0, 255, 170);
    created->SetColor(&color);
    return database->SetCurrentlyLayerName(g_reviewLayerName);
}

bool moveDimensionsToReviewLayer(QAxWidget *control) {
    if (!control)
        return false;
    bool done = true;
    // Without a dimension layer there is nothing to move, and the result stays true.
    if (const std::unique_ptr<IVxDrawLayerTableRecord> dimensions =
            GetLayerRecordByName(QLatin1String(kDimensionLayer))) {
        VxDrawResbuf filter;
        // The filter goes by layer name, not by entity type, so everything selected on the
        // dimension layer moves.
        filter.AddStringEx(QLatin1String(kDimensionLayer), kLayerNameCode);
        VxDrawSelectionSet selection;
        selection.AllSelect(&filter);
        const int count = selection.Count();
        for (int i = 0; i < count; ++i) {
            const std::unique_ptr<IVxDrawEntity> entity(selection.Item(i));
            if (!entity)
                continue;
            entity->SetLayer(g_reviewLayerName);
            // A layer the entity could not leave (locked, or no review layer) keeps the dimension
            // layer, which must not be erased with entities still on it.
            if (entity->Layer() != g_reviewLayerName)
                done = false;
        }
        // One entity left behind is enough to keep the layer; those already moved stay moved.
        if (done && !dimensions->Erase()) {
            qWarning() << "review layer: could not erase" << kDimensionLayer;
            done = false;
        }
    }
    ZoDivoZ(control).UpdateDisplay();
    return done;
}
