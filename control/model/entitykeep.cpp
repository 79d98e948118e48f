/*
 * Turns a full keep into one word and back. A handle in plain spelling becomes a shifted number
 * with its low bit set; anything else moves into a counted block on the heap. Reading spells the
 * number out again.
 */
#include "entitykeep.h"

namespace cad {

namespace {

std::string hexText(std::uint64_t value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value);
    std::string text;
    text.reserve(size_t(n));
    while (n > 0)
        text += digits[--n];
    return text;
}

} // namespace

std::uint64_t EntityKeepRef::plainHandle(const std::string &text) {
    // Lower-case digits and leading zeros give 0 too, since hexText could not spell them back as
    // they were. Sixteen digits fill 64 bits.
    if (text.empty() || text.size() > 16 || text[0] == '0')
        return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + std::uint64_t(digit);
    }
    return value;
}

EntityKeepRef::EntityKeepRef(EntityKeep keep) {
    static_assert(sizeof(std::uintptr_t) == 8 && alignof(Rest) >= 2, "the low bit tells a number from a pointer");
    const std::uint64_t handle = plainHandle(keep.handle);
    const bool onlyHandle = keep.appData.empty() && keep.xdata.empty() && keep.parts.empty() && keep.fields.empty();
    // The shift loses the top bit, so a handle with that bit set goes out of line. "1F" is 31 and
    // is stored as 63.
    if (onlyHandle && handle != 0 && handle >> 63 == 0)
        m_bits = std::uintptr_t(handle << 1 | 1);
    else if (!keep.isEmpty())
        m_bits = reinterpret_cast<std::uintptr_t>(new Rest(std::move(keep)));
}

std::string EntityKeepRef::handle() const {
    if (m_bits & 1)
        return hexText(std::uint64_t(m_bits) >> 1);
    return keep().handle;
}

EntityKeep EntityKeepRef::value() const {
    EntityKeep whole = keep();
    if (m_bits & 1)
        whole.handle = hexText(std::uint64_t(m_bits) >> 1);
    return whole;
}

const EntityKeep &EntityKeepRef::empty() {
    static const EntityKeep none;
    return none;
}

} // namespace cad
