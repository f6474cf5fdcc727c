#pragma once

// A pass's render block, unless the caller holds one already: ending a
// nested block would close the caller's. `Begin` says whether it began one,
// which `End` takes back.

#include "TavGraphicsDevice.h"

namespace RenderBlock {

inline bool Begin()
{
    if (TavGraphicsDevice::IsInRenderBlock())
        return false;
    TavGraphicsDevice::BeginRenderBlock();
    return true;
}

inline void End(bool began)
{
    if (began)
        TavGraphicsDevice::EndRenderBlock();
}

} // namespace RenderBlock
