#pragma once

// NameIdCache: network identifiers (nodes, messages) that the game asks for
// by name every frame, looked up in the network's name table once per name
// and kept. Names are the callers' string constants, so a name is found by
// its address and then checked against the text kept with it: a buffer
// reused for another name is looked up again, never answered with the old
// name's id. A name longer than kMaxNameLength, or one met after all slots
// are taken, is looked up every time. Fixed storage: nothing is allocated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

class NameIdCache {
public:
    static constexpr size_t kSlots = 128;
    static constexpr size_t kMaxNameLength = 63;

    // The id of `name` (not null): `resolve(name)` the first time, the kept
    // answer after (a missing name's answer too).
    template <typename Resolve>
    uint32_t Find(const char* name, Resolve&& resolve)
    {
        const size_t first = SlotOf(name);
        for (size_t probe = 0; probe < kSlots; ++probe) {
            Slot& slot = m_slots[(first + probe) % kSlots];
            if (slot.name == name && std::strcmp(slot.text, name) == 0)
                return slot.id;
            if (slot.name == name || !slot.name) {
                const uint32_t id = resolve(name);
                const size_t length = std::strlen(name);
                if (length <= kMaxNameLength) {
                    std::memcpy(slot.text, name, length + 1);
                    slot.name = name;
                    slot.id = id;
                }
                return id;
            }
        }
        return resolve(name);
    }
private:
    struct Slot {
        const char* name = nullptr;
        uint32_t id = 0;
        char text[kMaxNameLength + 1] = {};
    };
    static size_t SlotOf(const char* name)
    {
        // Constants sit close together and share their low bits: a
        // multiplicative hash of the address spreads them.
        const uint64_t address = reinterpret_cast<uintptr_t>(name);
        return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) % kSlots;
    }

    std::array<Slot, kSlots> m_slots = {};
};
