#pragma once

// The properties every entity has (layer, linetype, colour, lineweight), and how an entity holds them
// in little room: most entities of a drawing agree with many others on all of them, so an entity holds
// one pointer to a value shared with those (counted, never changed once shared), and a change copies
// it first. A null pointer stands for the defaults: a new entity allocates nothing.

#include "cadcolor.h"
#include "lineweight.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <atomic>
#include <utility>

namespace cad {

// Properties shared by every entity, as a plain value (ordered to pack tightly).
struct EntityProps {
    QString layer = QStringLiteral("0");
    QString linetype = QStringLiteral("ByLayer");
    double linetypeScale = 1;
    CadColor color; // ByLayer
    int lineweight = Lineweight::ByLayer;
    bool invisible = false;
};

// Equal to the bit (a linetype scale of -0 is written back as it was read), names as spelled.
bool sameProps(const EntityProps &a, const EntityProps &b);

// An entity's properties: read them with -> or *, change them with edit() or by assigning a value.
class SharedProps {
  public:
    SharedProps() = default;
    SharedProps(const EntityProps &value) { adopt(EntityProps(value)); }
    SharedProps(EntityProps &&value) { adopt(std::move(value)); }
    SharedProps(const SharedProps &o) : m_shared(o.m_shared) {
        if (m_shared)
            m_shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedProps(SharedProps &&o) noexcept : m_shared(o.m_shared) { o.m_shared = nullptr; }
    SharedProps &operator=(const SharedProps &o) {
        SharedProps copy(o);
        swap(copy);
        return *this;
    }
    SharedProps &operator=(SharedProps &&o) noexcept {
        SharedProps taken(std::move(o));
        swap(taken);
        return *this;
    }
    SharedProps &operator=(const EntityProps &value) { return *this = SharedProps(value); }
    SharedProps &operator=(EntityProps &&value) { return *this = SharedProps(std::move(value)); }
    ~SharedProps() { release(); }
    void swap(SharedProps &o) noexcept { std::swap(m_shared, o.m_shared); }

    const EntityProps &operator*() const { return m_shared ? m_shared->value : defaults(); }
    const EntityProps *operator->() const { return &**this; }
    // This entity's own value to change (a copy when it was shared).
    EntityProps &edit();
    // Whether both hold the very same value (not merely an equal one).
    bool sameValueAs(const SharedProps &o) const { return m_shared == o.m_shared; }

  private:
    friend class SharedPropsPool;
    struct Shared {
        explicit Shared(EntityProps &&v) : value(std::move(v)) {}
        std::atomic<int> refs{1};
        EntityProps value;
    };
    static const EntityProps &defaults();
    void adopt(EntityProps &&value); // null for the defaults
    void release() {
        if (m_shared && m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_shared;
    }
    Shared *m_shared = nullptr;
};
static_assert(sizeof(SharedProps) == 8, "every entity holds its properties");

// Layer 0, colour, linetype and lineweight ByBlock: what the parts of a picture made for an entity hold
// (they follow the entity's own), one value for all of them.
const SharedProps &byBlockProps();

// Makes equal properties one value: each share() gives its holder the value kept for equal properties
// (bounded, so that a drawing whose entities all differ costs only the table's first entries). Used on
// one thread at a time.
class SharedPropsPool {
  public:
    void share(SharedProps &props);
    // Sets `props` to a value equal to `value`, without allocating when one is kept already.
    void share(SharedProps &props, EntityProps &&value);

  private:
    static constexpr int kMost = 1 << 16;
    // The kept value equal to `value`, null when none; *hash receives its hash.
    const SharedProps *find(const EntityProps &value, quint64 *hash) const;
    void keep(quint64 hash, const SharedProps &props);
    QHash<quint64, QVector<SharedProps>> m_kept; // by a hash of the fields
    int m_count = 0;
    SharedProps m_last; // the value given last: entities come in runs of equal properties
};

} // namespace cad
