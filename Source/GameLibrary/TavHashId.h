#pragma once

// A name's 32-bit id, by which the game keys its tables by name (audio
// events, camera states, quests, entity kinds, ...). It is the engine's
// string hash (MurmurHash2, seed kTavHashSeed, over the name's UTF-8 bytes
// without the terminator), so a name's id equals its hash-map hash.

#include <cstdint>

class TavHashId {
public:
    // The null id (0).
    constexpr TavHashId() = default;
    // The id of a NUL-terminated name; null hashes as the empty name.
    explicit TavHashId(const char* name);

    static constexpr TavHashId FromValue(uint32_t id)
    {
        TavHashId result;
        result.m_id = id;
        return result;
    }

    constexpr uint32_t GetId() const { return m_id; }
    constexpr bool IsNull() const { return m_id == 0; }
    constexpr bool operator==(const TavHashId& other) const = default;

private:
    uint32_t m_id = 0;
};

// The null id, compared against by callers that keep an optional id.
inline constexpr TavHashId kTavHashIdNull{};
