#pragma once

// Finding the flag bytes of a stored record: a bool member is one byte that
// must read 0 or 1; records list their members through a static
// forEachFlag(base, f), arrays repeat their element's flags, and every other
// member kind has none.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

template <class T>
concept ListsFlags = requires(void (*f)(size_t)) { T::forEachFlag(size_t{0}, f); };

template <class T, class F>
void forEachFlagOf(size_t base, F&& f)
{
    if constexpr (std::is_same_v<T, bool>)
        f(base);
    else if constexpr (std::is_array_v<T>)
    {
        using Element = std::remove_extent_t<T>;
        for (size_t i = 0; i < std::extent_v<T>; ++i)
            forEachFlagOf<Element>(base + i * sizeof(Element), f);
    }
    else if constexpr (ListsFlags<T>)
        T::forEachFlag(base, f);
}

// True when every flag byte of a stored T is 0 or 1.
template <class T>
bool flagBytesOk(const uint8_t* bytes)
{
    bool ok = true;
    forEachFlagOf<T>(0, [&](size_t offset) { ok = ok && bytes[offset] <= 1; });
    return ok;
}

} // namespace QMBipedBehaviours

// Shorthands for the block records: a record without flag bytes, the flag
// check of a record that lists its own flags, and the checks that pin a
// record's stored layout.
#define QMBB_NO_FLAGS(T)                                                                                               \
    template <class F>                                                                                                 \
    static void forEachFlag(size_t, F&&)                                                                               \
    {                                                                                                                  \
    }                                                                                                                  \
    static bool validStateBytes(const uint8_t* bytes) { return ::QMBipedBehaviours::flagBytesOk<T>(bytes); }
#define QMBB_FLAG_CHECK(T)                                                                                             \
    static bool validStateBytes(const uint8_t* bytes) { return ::QMBipedBehaviours::flagBytesOk<T>(bytes); }
#define QMBB_PLAIN_RECORD(T) static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>)
#define QMBB_STORED_LAYOUT(T, size)                                                                                    \
    QMBB_PLAIN_RECORD(T);                                                                                              \
    static_assert(sizeof(T) == size, "stored layout");
