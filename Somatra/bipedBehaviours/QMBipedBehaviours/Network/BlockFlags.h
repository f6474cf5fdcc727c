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

// A record's flag member as a run of bytes: its offset and its size (one
// byte for a bool, one per element for an array of them).
struct FlagRun
{
    size_t offset;
    size_t count;
};

// The flag bytes a record's table of runs lists, from base.
template <size_t N, class F>
void forEachFlagIn(const FlagRun (&runs)[N], size_t base, F&& f)
{
    for (const FlagRun& run : runs)
        for (size_t i = 0; i < run.count; ++i)
            f(base + run.offset + i);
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
// A record that names its flag members in a table after it (one
// QMBB_FLAG_MEMBER row each): the listing and the check are declared in the
// record and defined from the table.
#define QMBB_FLAG_MEMBER(T, member) ::QMBipedBehaviours::FlagRun{offsetof(T, member), sizeof(T::member)}
#define QMBB_FLAG_TABLE_MEMBERS()                                                                                      \
    template <class F>                                                                                                 \
    static void forEachFlag(size_t base, F&& f);                                                                       \
    static bool validStateBytes(const uint8_t* bytes)
#define QMBB_FLAG_TABLE(T, Runs)                                                                                       \
    template <class F>                                                                                                 \
    inline void T::forEachFlag(size_t base, F&& f)                                                                     \
    {                                                                                                                  \
        ::QMBipedBehaviours::forEachFlagIn(Runs, base, f);                                                             \
    }                                                                                                                  \
    inline bool T::validStateBytes(const uint8_t* bytes) { return ::QMBipedBehaviours::flagBytesOk<T>(bytes); }
#define QMBB_PLAIN_RECORD(T) static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>)
#define QMBB_STORED_LAYOUT(T, size)                                                                                    \
    QMBB_PLAIN_RECORD(T);                                                                                              \
    static_assert(sizeof(T) == size, "stored layout");
