/*
 * Compares, hashes and pools entity properties so that equal values end up in one counted block.
 * adopt() turns a plain value into a block or into null, edit() gives a holder its own block
 * before a write, and share() swaps a holder's block for the pooled equal one. The pool's table
 * and m_last hold counts of their own, so edit() on a pooled value sees more than one holder and
 * copies it.
 */
#include "sharedprops.h"

#include <cstring>

namespace cad {

namespace {

template <typename T> quint64 bitsOf(const T &v) {
    static_assert(sizeof(T) == sizeof(quint64), "a word");
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

quint64 hashOf(const EntityProps &p) {
    quint64 h = quint64(qHash(p.layer)) * 0x9E3779B97F4A7C15ull ^ quint64(qHash(p.linetype));
    // CadColor's fields fill its eight bytes, so equal colours have equal bits.
    for (quint64 v : {bitsOf(p.linetypeScale), bitsOf(p.color), quint64(p.lineweight), quint64(p.invisible)})
        h = (h ^ v) * 0x100000001b3ull;
    return h;
}

} // namespace

bool sameProps(const EntityProps &a, const EntityProps &b) {
    // Compared by bits, a NaN scale equals one with the same bits and can be pooled too; hashOf()
    // uses the same bits.
    return bitsOf(a.linetypeScale) == bitsOf(b.linetypeScale) && a.color == b.color &&
           a.lineweight == b.lineweight && a.invisible == b.invisible && a.layer == b.layer &&
           a.linetype == b.linetype;
}

const EntityProps &SharedProps::defaults() {
    static const EntityProps value;
    return value;
}

// Overwrites m_shared without releasing it, so it may run only from constructors, while the
// pointer is still null.
void SharedProps::adopt(EntityProps &&value) {
    if (!sameProps(value, defaults()))
        m_shared = new Shared(std::move(value));
}

EntityProps &SharedProps::edit() {
    if (!m_shared) {
        m_shared = new Shared(EntityProps());
    } else if (m_shared->refs.load(std::memory_order_acquire) != 1) {
        // Copied before release(): with this holder's count gone, another holder could delete the
        // value while it is being read.
        Shared *own = new Shared(EntityProps(m_shared->value));
        release();
        m_shared = own;
    }
    return m_shared->value;
}

const SharedProps &byBlockProps() {
    static const SharedProps shared = [] {
        EntityProps p;
        p.color = CadColor::byBlock();
        p.linetype = QStringLiteral("ByBlock");
        p.lineweight = Lineweight::ByBlock;
        return SharedProps(std::move(p));
    }();
    return shared;
}

const SharedProps *SharedPropsPool::find(const EntityProps &value, quint64 *hash) const {
    *hash = hashOf(value);
    const auto it = m_kept.constFind(*hash);
    if (it == m_kept.constEnd())
        return nullptr;
    // Different properties can have the same hash, so each candidate is compared in full.
    for (const SharedProps &kept : *it) {
        if (sameProps(*kept, value))
            return &kept;
    }
    return nullptr;
}

void SharedPropsPool::keep(quint64 hash, const SharedProps &props) {
    // Once 65536 values are kept, new ones are not stored, but find() still serves the old ones
    // and m_last still joins runs.
    if (m_count >= kMost)
        return;
    m_kept[hash].append(props);
    ++m_count;
}

void SharedPropsPool::share(SharedProps &props) {
    if (!props.m_shared || props.sameValueAs(m_last))
        return;
    if (m_last.m_shared && sameProps(*m_last, *props)) {
        props = m_last;
        return;
    }
    if (sameProps(*props, SharedProps::defaults())) { // a value changed back to the defaults
        props = SharedProps();
        return;
    }
    quint64 hash;
    if (const SharedProps *kept = find(*props, &hash))
        props = *kept;
    else
        keep(hash, props);
    m_last = props;
}

void SharedPropsPool::share(SharedProps &props, EntityProps &&value) {
    if (m_last.m_shared && sameProps(*m_last, value)) {
        props = m_last;
        return;
    }
    if (sameProps(value, SharedProps::defaults())) {
        props = SharedProps();
        return;
    }
    quint64 hash;
    if (const SharedProps *kept = find(value, &hash)) {
        props = *kept;
    } else {
        // find() took the hash before the value is moved away here.
        props = SharedProps(std::move(value));
        keep(hash, props);
    }
    m_last = props;
}

} // namespace cad
