#pragma once

// Pointers inside assets that are used in place.
//
// Assets are loaded as one block and used where they lie: their byte layout is
// the file format, and it stays the same on 32-bit and 64-bit machines. A
// pointer field in an asset is 32 bits wide. On disk it holds an offset from
// the start of the asset (or of the embedded object that owns it); 0 means
// "absent". Locating checks every such offset (and every count it is used
// with) against the asset's size, then turns it into an offset from the field
// itself; an OffsetPtr resolves that on access. Dislocating turns it back into
// the stored offset exactly, so a located and dislocated asset is byte for byte
// the asset that was read. No 64-bit pointer is ever written into a 32-bit
// field. Records built at run time in ordinary memory use native pointers; the
// records that may lie in an asset (attribute data, data buffers, string
// tables) use OffsetPtr fields whether they were read or built, and stay
// valid when their block is copied whole.

#include "QMP/Assert.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMP {

template <typename T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    // A located offset refers to the field's own address: copying one would
    // silently re-point it.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* get() const
    {
        if (m_offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + m_offset);
    }
    void set(T* target)
    {
        if (!target)
        {
            m_offset = 0;
            return;
        }
        const ptrdiff_t distance = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        QMP_ASSERT(distance != 0 && distance >= INT32_MIN && distance <= INT32_MAX,
                   "target out of reach of a 32-bit offset");
        m_offset = static_cast<int32_t>(distance);
    }
    OffsetPtr& operator=(T* target)
    {
        set(target);
        return *this;
    }

    T* operator->() const { return get(); }
    template <typename U = T>
        requires(!std::is_void_v<U>)
    U& operator[](size_t index) const
    {
        return get()[index];
    }
    explicit operator bool() const { return m_offset != 0; }

    // The raw 32-bit word, for writers and tests.
    uint32_t raw() const { return static_cast<uint32_t>(m_offset); }
    void setRaw(uint32_t value) { m_offset = static_cast<int32_t>(value); }

    // The stored offset is counted from `base`, whose block is `baseSize` bytes.
    // Checks that [offset, offset + bytesNeeded) lies inside the block, is
    // aligned for T and does not start at the field itself, then makes the
    // offset relative to the field. 0 stays 0 (absent). On a bad offset
    // answers false and changes nothing.
    bool locate(const void* base, uint32_t baseSize, uint32_t bytesNeeded = 1)
    {
        const uint32_t stored = static_cast<uint32_t>(m_offset);
        if (stored == 0)
            return true;
        const ptrdiff_t fieldOffset = reinterpret_cast<const char*>(this) - static_cast<const char*>(base);
        if (stored > baseSize || bytesNeeded > baseSize - stored || static_cast<ptrdiff_t>(stored) == fieldOffset ||
            (reinterpret_cast<uintptr_t>(base) + stored) % kAlignment != 0)
            return false;
        m_offset = static_cast<int32_t>(static_cast<ptrdiff_t>(stored) - fieldOffset);
        return true;
    }
    // The offset the target has from `base`, without changing the field.
    uint32_t offsetFrom(const void* base) const
    {
        if (m_offset == 0)
            return 0;
        const ptrdiff_t fieldOffset = reinterpret_cast<const char*>(this) - static_cast<const char*>(base);
        return static_cast<uint32_t>(fieldOffset + m_offset);
    }
    // Turns the field back into an offset from `base`.
    void dislocate(const void* base) { m_offset = static_cast<int32_t>(offsetFrom(base)); }

    // The alignment a target must have (1 for untyped targets).
    static constexpr size_t kAlignment = alignof(std::conditional_t<std::is_void_v<T>, char, T>);

private:
    int32_t m_offset = 0;
};

static_assert(sizeof(OffsetPtr<int>) == 4);

// The same check for a plain stored offset (a value, not yet a pointer field):
// true when [offset, offset + bytesNeeded) lies in a block of baseSize bytes.
inline bool offsetInside(uint32_t offset, uint32_t bytesNeeded, uint32_t baseSize)
{
    return offset <= baseSize && bytesNeeded <= baseSize - offset;
}

} // namespace QMP
