/*
 * Every call looks the layer up by name and keeps no state, so prepare can run before each markup:
 * it adds the layer, reopens it, or succeeds without touching the document. props only names the
 * layer, so prepare has to have run for it to exist.
 */
#include "markuplayer.h"

#include "document.h"

namespace markuplayer {

QString name() {
    return QStringLiteral("审图批注");
}

cad::Status prepare(cad::Document &doc, QStringList *notes) {
    const cad::ObjectId id = doc.layerId(name());
    if (id == cad::kNoObject) {
        cad::Layer layer;
        layer.name = name();
        layer.color = cad::CadColor::fromIndex(1);
        const cad::Status added = doc.addLayer(layer);
        if (added && notes)
            notes->append(QStringLiteral("已创建标注图层“%1”。").arg(name()));
        return added;
    }
    // Changing a copy of the stored layer keeps its other settings, such as a colour the user gave
    // it.
    cad::Layer layer = *doc.layer(id);
    if (layer.on && !layer.frozen)
        return cad::Status::success();
    layer.on = true;
    layer.frozen = false;
    const cad::Status shown = doc.setLayer(id, layer);
    if (shown && notes)
        notes->append(QStringLiteral("标注图层“%1”已打开。").arg(name()));
    return shown;
}

cad::EntityProps props() {
    cad::EntityProps p;
    p.layer = name();
    return p;
}

} // namespace markuplayer
