/*
 * Walks the drawing's current selection by index and lends each object to the visitor, freeing it
 * before the next one is fetched.
 */
#include "selectedentities.h"

#include "zodivozlib.h"

#include <memory>

using namespace ZoDivoZLib;

void ForEachSelectedEntity(std::function<bool(IVxDrawEntity *)> visit) {
    VxDrawSelectionSet selection;
    VxDrawResbuf noFilter; // an empty filter excludes nothing
    selection.CurrentSelect(&noFilter);
    const int count = selection.Count();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<IVxDrawEntity> entity(selection.Item(i));
        // The null test on visit lets an empty function pass without std::bad_function_call.
        if (visit && visit(entity.get()))
            return;
    }
}
