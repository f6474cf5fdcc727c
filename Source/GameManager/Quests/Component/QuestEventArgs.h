#pragma once

// Reading the values a game event carries, by position: a missing value or
// one of another kind gives the fallback.

#include "GameEvents.h"

#include <cstdint>

namespace questargs {

inline const TavStringT* String(GameEventValue* const* args, int32_t count, int32_t index)
{
    if (!args || index < 0 || index >= count)
        return nullptr;
    const auto* s = dynamic_cast<const GameEventString*>(args[index]);
    return s ? &s->value : nullptr;
}

inline int32_t Int(GameEventValue* const* args, int32_t count, int32_t index, int32_t fallback)
{
    if (!args || index < 0 || index >= count)
        return fallback;
    const auto* i = dynamic_cast<const GameEventInt*>(args[index]);
    return i ? i->value : fallback;
}

inline const void* Pointer(GameEventValue* const* args, int32_t count, int32_t index)
{
    if (!args || index < 0 || index >= count)
        return nullptr;
    const auto* p = dynamic_cast<const GameEventPointer*>(args[index]);
    return p ? p->value : nullptr;
}

// A limb filter: bit i of the mask accepts limb i; a mask of -1 accepts
// every limb (and none); a limb outside 0..31 sets no bit.
inline bool LimbInMask(int32_t mask, int32_t limb)
{
    if (mask == -1)
        return true;
    return limb >= 0 && limb <= 31 && ((static_cast<uint32_t>(mask) >> limb) & 1u) != 0;
}

} // namespace questargs
