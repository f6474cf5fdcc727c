#pragma once

// QMP::InPlaceLocator: the one discipline every in-place locate follows.
//
// A locate walks an asset that is used where it lies, checking each count and
// offset and converting offsets as it goes. The locator holds the asset's
// bounds, a snapshot taken before the first write (a refusal puts every byte
// back, so a refused asset is exactly what was read) and the parts of the
// asset claimed so far: every header, record, table and key block the locate
// reaches is claimed once, and a part that shares a byte with one claimed
// before is refused. Two fields that claim the same bytes are how hostile data
// makes locate rewrite a word it has already checked, or hands a reader words
// that locate has since changed.

#include "QMP/OffsetPtr.h"

#include <cstdint>
#include <map>

namespace QMP {

class InPlaceLocator
{
public:
    // `subject` names the asset in the refusal message ("Animation rig"),
    // `kind`, when given, its kind ("nsa").
    InPlaceLocator(void* base, uint32_t size, const char* subject, const char* kind = nullptr);
    ~InPlaceLocator();
    InPlaceLocator(const InPlaceLocator&) = delete;
    InPlaceLocator& operator=(const InPlaceLocator&) = delete;

    // False when the snapshot could not be taken (locate must not start).
    bool ready() const { return m_snapshot != nullptr; }
    uint8_t* base() const { return m_base; }
    uint32_t size() const { return m_size; }
    // True when [offset, offset + bytes) lies inside the asset.
    bool inside(uint64_t offset, uint64_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }
    uint32_t offsetOf(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - m_base); }
    // The bytes the asset has from `p` to its end.
    uint32_t bytesFrom(const void* p) const { return m_size - offsetOf(p); }

    // Records that [offset, offset + bytes) is in use. False when it does not
    // lie inside the asset or shares a byte with a part claimed before. A
    // part of 0 bytes claims nothing.
    bool claim(uint64_t offset, uint64_t bytes);
    bool claim(const void* part, uint64_t bytes) { return claim(offsetOf(part), bytes); }

    // A stored offset counted from `owner` (a part of the asset) to `bytes`
    // bytes of T: inside the asset, aligned for T, not at the field itself,
    // claimed, then located. A stored 0 is accepted as absent only when
    // `allowAbsent`. False changes nothing.
    template <typename T>
    bool locateClaimed(OffsetPtr<T>& field, const void* owner, uint64_t bytes, bool allowAbsent)
    {
        const uint32_t stored = field.raw();
        if (stored == 0)
            return allowAbsent;
        const uint64_t at = static_cast<uint64_t>(offsetOf(owner)) + stored;
        if (at > m_size || (reinterpret_cast<uintptr_t>(m_base) + at) % OffsetPtr<T>::kAlignment != 0 ||
            m_base + at == reinterpret_cast<uint8_t*>(&field) || !claim(at, bytes))
            return false;
        field.set(reinterpret_cast<T*>(m_base + at));
        return true;
    }

    // Puts the asset back as it was read, logs why, answers false.
    bool refuse(const char* why);
    // Keeps the located asset.
    void accept() { m_accepted = true; }

private:
    uint8_t* m_base;
    uint32_t m_size;
    const char* m_subject;
    const char* m_kind;
    void* m_snapshot;
    bool m_accepted = false;
    std::map<uint32_t, uint32_t> m_claims; // first byte -> one past the last
};

} // namespace QMP
