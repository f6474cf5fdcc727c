#pragma once

// KR::AttribAddress: where an attribute lives in a network. Task parameters,
// node bin entries and requested outputs all use it.

#include <cstdint>

namespace KR {

inline constexpr uint16_t kInvalidNodeID = 0xFFFF;
inline constexpr uint16_t kAnySet = 0xFFFF;
inline constexpr uint16_t kAnyTarget = 0xFFFF;
// Stored in an entry: valid in every frame. In a lookup: only such entries.
inline constexpr uint32_t kValidAllFrames = 0xFFFFFFFFu;
// Only in lookups: an entry of any frame.
inline constexpr uint32_t kAnyFrame = 0xFFFFFFFDu;

struct AttribAddress
{
    uint16_t m_owningNodeID = kInvalidNodeID;
    uint16_t m_targetNodeID = kAnyTarget; // 0xFFFF: for any target
    uint16_t m_semantic = 0;
    uint16_t m_animSetIndex = kAnySet; // 0xFFFF: any animation set
    uint32_t m_validFrame = kValidAllFrames;
};

static_assert(sizeof(AttribAddress) == 12);

} // namespace KR
