#pragma once

// A value kept out of line: one pointer where the value would be, copied deeply with its holder. For
// the large alternatives of a variant whose common alternatives are small, so that every element of a
// large array does not pay for the largest one.

#include <memory>
#include <type_traits>

namespace cad {

template <typename T> class Boxed {
  public:
    Boxed() : m_value(std::make_unique<T>()) {}
    Boxed(const T &value) : m_value(std::make_unique<T>(value)) {}
    Boxed(T &&value) : m_value(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed &o) : m_value(o.m_value ? std::make_unique<T>(*o.m_value) : nullptr) {}
    Boxed(Boxed &&) noexcept = default;
    Boxed &operator=(const Boxed &o) {
        if (this != &o)
            m_value = o.m_value ? std::make_unique<T>(*o.m_value) : nullptr;
        return *this;
    }
    Boxed &operator=(Boxed &&) noexcept = default;

    // Null only after the box was moved from.
    T *get() { return m_value.get(); }
    const T *get() const { return m_value.get(); }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return m_value.get(); }
    const T *operator->() const { return m_value.get(); }

  private:
    std::unique_ptr<T> m_value;
};

// The value a slot holds, whether in place or boxed.
template <typename T> T &unboxed(T &value) {
    return value;
}
template <typename T> const T &unboxed(const T &value) {
    return value;
}
template <typename T> T &unboxed(Boxed<T> &box) {
    return *box;
}
template <typename T> const T &unboxed(const Boxed<T> &box) {
    return *box;
}

} // namespace cad
