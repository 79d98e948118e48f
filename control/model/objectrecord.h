#pragma once

// The slot a drawing holds for every object it ever had: an entity in place, or a table record (few,
// some larger than an entity) out of line behind one pointer, then the kind, the erased mark and the
// owner's id packed into the eight bytes after the entity. Those eight bytes are all a slot costs
// beside its entity. Read a slot with recordValue().

#include "document.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cad {

// The value type of each kind, in ObjectKind order after None.
using ObjectTypes = std::tuple<Layer, Linetype, TextStyle, Block, Layout, Entity, DimStyle>;
static_assert(std::tuple_size_v<ObjectTypes> == std::size_t(ObjectKind::DimStyle), "one type per kind");

// The kind of value type T; None when a slot does not hold T.
template <typename T, std::size_t I = 0> constexpr ObjectKind objectKindOf() {
    if constexpr (I == std::tuple_size_v<ObjectTypes>)
        return ObjectKind::None;
    else if constexpr (std::is_same_v<T, std::tuple_element_t<I, ObjectTypes>>)
        return ObjectKind(I + 1);
    else
        return objectKindOf<T, I + 1>();
}
static_assert(objectKindOf<Layer>() == ObjectKind::Layer && objectKindOf<Entity>() == ObjectKind::Entity &&
                  objectKindOf<DimStyle>() == ObjectKind::DimStyle,
              "ObjectTypes follows ObjectKind");

// Ids are numbered from 1 and never reach this (allocate() refuses beyond), so an owner's id takes four
// bytes.
constexpr ObjectId kMostObjects = ObjectId(0xFFFFFFFFu);

class Record;
template <typename T> const T *recordValue(const Record &record);

class Record {
  public:
    Record() noexcept : m_table(nullptr) {}
    template <typename T, typename V = std::decay_t<T>,
              typename = std::enable_if_t<objectKindOf<V>() != ObjectKind::None>>
    explicit Record(T &&value, ObjectId ownerId = kNoObject)
        : m_kind(std::uint8_t(objectKindOf<V>())), owner(std::uint32_t(ownerId)) {
        if constexpr (std::is_same_v<V, Entity>)
            new (&m_entity) Entity(std::forward<T>(value));
        else
            m_table = new V(std::forward<T>(value));
    }
    Record(const Record &other) : m_kind(other.m_kind), erased(other.erased), owner(other.owner) {
        copyValue(other);
    }
    // A record moved from, by construction or assignment, holds nothing afterwards (kind None).
    Record(Record &&other) noexcept : m_kind(other.m_kind), erased(other.erased), owner(other.owner) {
        takeValue(other);
    }
    Record &operator=(const Record &other) {
        if (this != &other)
            *this = Record(other); // a copy that fails leaves this slot as it was
        return *this;
    }
    Record &operator=(Record &&other) noexcept {
        if (this != &other) {
            destroyValue();
            m_kind = other.m_kind;
            erased = other.erased;
            owner = other.owner;
            takeValue(other);
        }
        return *this;
    }
    ~Record() { destroyValue(); }

    ObjectKind kind() const { return ObjectKind(m_kind); }

  private:
    template <typename T> friend const T *recordValue(const Record &record);

    // Calls fn with a null T * for the table record type T of `kind`.
    template <std::size_t I = 0, typename Fn> static void withTableType(ObjectKind kind, Fn &fn) {
        if constexpr (I < std::tuple_size_v<ObjectTypes>) {
            using T = std::tuple_element_t<I, ObjectTypes>;
            if constexpr (!std::is_same_v<T, Entity>) {
                if (kind == ObjectKind(I + 1))
                    return fn(static_cast<T *>(nullptr));
            }
            withTableType<I + 1>(kind, fn);
        }
    }

    // These two find no member of the union alive and leave the kind to their caller.
    void copyValue(const Record &other) {
        if (kind() == ObjectKind::Entity) {
            new (&m_entity) Entity(other.m_entity);
            return;
        }
        m_table = nullptr;
        auto copy = [&](auto *type) {
            using T = std::remove_pointer_t<decltype(type)>;
            m_table = new T(*static_cast<const T *>(other.m_table));
        };
        withTableType(kind(), copy);
    }
    void takeValue(Record &other) noexcept {
        if (kind() == ObjectKind::Entity) {
            new (&m_entity) Entity(std::move(other.m_entity));
            other.m_entity.~Entity();
        } else {
            m_table = other.m_table;
        }
        other.m_table = nullptr;
        other.m_kind = std::uint8_t(ObjectKind::None);
    }
    // Ends the value's life; the slot holds nothing afterwards.
    void destroyValue() noexcept {
        if (kind() == ObjectKind::Entity) {
            m_entity.~Entity();
        } else {
            auto destroy = [&](auto *type) { delete static_cast<decltype(type)>(m_table); };
            withTableType(kind(), destroy);
        }
        m_table = nullptr;
        m_kind = std::uint8_t(ObjectKind::None);
    }

    union {
        Entity m_entity; // kind Entity
        void *m_table;   // a table record of the kind, made with new; null for None
    };
    std::uint8_t m_kind = std::uint8_t(ObjectKind::None);

  public:
    bool erased = false;
    std::uint32_t owner = std::uint32_t(kNoObject);
};
static_assert(sizeof(Record) == sizeof(Entity) + 8, "every object of a drawing holds a Record");
static_assert(std::is_nothrow_move_constructible_v<Entity>, "a slot's replacement never stops half way");

// The value of kind T a slot holds, null when it holds another kind.
template <typename T> const T *recordValue(const Record &record) {
    constexpr ObjectKind kind = objectKindOf<T>();
    static_assert(kind != ObjectKind::None, "a slot holds no such type");
    if (record.kind() != kind)
        return nullptr;
    if constexpr (kind == ObjectKind::Entity)
        return &record.m_entity;
    else
        return static_cast<const T *>(record.m_table);
}

} // namespace cad
