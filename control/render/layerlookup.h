#pragma once

// Layers by the name an entity holds, for painting. Entities share their layer's name text, so the
// text's address finds the layer again without hashing it and without touching the text's shared
// count, which painters on other threads touch too (that made every lookup a cache miss between the
// cores). The texts found last are held, so their addresses cannot be reused while they are here.

#include "document.h"

#include <QHash>
#include <QString>

#include <array>

namespace cad {

class LayerLookup {
  public:
    explicit LayerLookup(const Document &doc) : m_doc(doc) {}

    // The layer of that name, or layer "0" when the drawing has none of that name.
    const Layer *operator()(const QString &name) {
        const QChar *text = name.constData();
        for (const Seen &seen : m_seen)
            if (seen.text == text && seen.size == name.size())
                return seen.layer;
        auto it = m_layers.constFind(name);
        if (it == m_layers.constEnd()) {
            const Layer *layer = m_doc.layerByName(name);
            it = m_layers.insert(name, layer ? layer : m_doc.layerByName(QStringLiteral("0")));
        }
        Seen &slot = m_seen[size_t(m_next)];
        m_next = (m_next + 1) % int(m_seen.size());
        slot.name = name;
        slot.text = slot.name.constData();
        slot.size = name.size();
        slot.layer = it.value();
        return slot.layer;
    }

  private:
    struct Seen {
        const QChar *text = nullptr;
        int size = -1;
        QString name; // holds the text at `text`
        const Layer *layer = nullptr;
    };
    const Document &m_doc;
    std::array<Seen, 16> m_seen;
    int m_next = 0;
    QHash<QString, const Layer *> m_layers;
};

} // namespace cad
