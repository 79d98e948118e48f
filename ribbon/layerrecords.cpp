/*
 * Reaches the layer table through a fresh application object on every call, going from working
 * database to table and treating a null at either step as "no layers". GetLayerRecordByName hands
 * out one record that lives on after the call, forEachLayerRecord lends records for the length of
 * a visit, and layerPropertyOf copies a record into plain values that can be kept.
 */
#include "layerrecords.h"

#include "zodivozlib.h"

using namespace ZoDivoZLib;

std::unique_ptr<IVxDrawLayerTableRecord> GetLayerRecordByName(const QString &name) {
    VxDrawApplication application;
    IVxDrawDatabase *database = application.WorkingDatabase();
    IVxDrawLayerTable *table = database ? database->GetLayerTable() : nullptr;
    IVxDrawLayerTableRecord *found = table ? table->GetAt(name, false) : nullptr;
    if (!found)
        return nullptr;
    QAxObject *object = database->ObjectIdToObject(found->ObjectID());
    IVxDrawLayerTableRecord *record = VxObject::cast<IVxDrawLayerTableRecord>(object);
    if (!record)
        return nullptr;
    // Turn the ownership round so the record outlives the application object: the typed proxy
    // becomes the root and keeps the plain proxy, which holds the engine's object, as its child.
    record->setParent(nullptr);
    // Only after the record has been detached: if it still hung below this object, the two would
    // become each other's parent. From now on deleting the record deletes the object too.
    object->setParent(record);
    return std::unique_ptr<IVxDrawLayerTableRecord>(record);
}

void forEachLayerRecord(std::function<bool(IVxDrawLayerTableRecord *)> visit) {
    VxDrawApplication application;
    IVxDrawDatabase *database = application.WorkingDatabase();
    IVxDrawLayerTable *table = database ? database->GetLayerTable() : nullptr;
    // Declared after the application, so it is destroyed before it.
    std::unique_ptr<IVxDrawLayerTableIterator> iterator(table ? table->NewIterator() : nullptr);
    if (!iterator)
        return;
    while (!iterator->Done()) {
        // Freed at the end of each pass, so the visitor must not keep the pointer.
        std::unique_ptr<IVxDrawLayerTableRecord> record(iterator->GetRecord());
        // Calling an empty std::function would throw, hence the test; with no visitor the loop
        // just runs to the end.
        if (visit && visit(record.get()))
            return;
        iterator->Step(true, true);
    }
}

std::optional<LayerProperty> layerPropertyOf(IVxDrawLayerTableRecord *record) {
    if (!record)
        return std::nullopt;
    LayerProperty layer;
    layer.isOff = record->IsOff();
    layer.isLocked = record->IsLocked();
    layer.isFrozen = record->IsFrozen();
    layer.qsName = record->Name();
    // With no colour object the defaults stay: red, green and blue at -1 and colorIndex at 0,
    // which hasIndexColor reports as index colour 0.
    std::unique_ptr<IVxDrawVcCmColor> color(record->Color());
    if (color) {
        layer.red = color->GetRed();
        layer.green = color->GetGreen();
        layer.blue = color->GetBlue();
        layer.colorIndex = color->colorIndex();
    }
    return layer;
}
