#pragma once

// What the fuzz targets and their seed writers share: the rig-to-animation
// map clips are sampled through (the example description's rig: 4 channels,
// animation channels 0-2 on rig channels 1-3).

#include "ClipWriter.h"
#include "KR/AnimSource.h"

#include <cstdint>
#include <vector>

namespace kinetrafuzz::seeds {

inline constexpr uint32_t kRigChannels = 4;

inline std::vector<uint8_t> rigToAnimMapFor(uint8_t formatID)
{
    if (formatID == KR::ANIM_FORMAT_NSA || formatID == KR::ANIM_FORMAT_QSA)
        return KinetraTools::writeRigToAnimMapTable(kRigChannels, {1, 2, 3});
    return KinetraTools::writeRigToAnimMapEntries(kRigChannels, {{1, 0}, {2, 1}, {3, 2}});
}

} // namespace kinetrafuzz::seeds
