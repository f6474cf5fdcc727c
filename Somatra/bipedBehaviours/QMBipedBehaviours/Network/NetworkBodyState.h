#pragma once

// Named access to the first group of MyNetworkData, the values the root
// module refreshes from the body every step: the spine frame (16 words), the
// body definition's four reference lengths, and the character's height.


#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include <cstring>

namespace QMBipedBehaviours {

static_assert(sizeof(MyNetworkData::stepValues) == sizeof(QMP::Matrix34) + 5 * sizeof(float));

// The first spine's root transform turned so that its y axis runs from the
// spine's root to its end.
inline QMP::Matrix34 spineFrameOf(const MyNetworkData& d)
{
    QMP::Matrix34 frame;
    std::memcpy(static_cast<void*>(&frame), d.stepValues, sizeof(frame));
    return frame;
}
// The spine's root-to-end length plus the third reference length.
inline float characterHeightOf(const MyNetworkData& d) { return d.stepValues[20]; }
inline void setSpineFrame(MyNetworkData& d, const QMP::Matrix34& frame, float characterHeight)
{
    std::memcpy(d.stepValues, static_cast<const void*>(&frame), sizeof(frame));
    d.stepValues[20] = characterHeight;
}
// Four values, copied from the body definition at entry.
inline float* bodyLengthsOf(MyNetworkData& d) { return d.stepValues + 16; }
inline const float* bodyLengthsOf(const MyNetworkData& d) { return d.stepValues + 16; }

} // namespace QMBipedBehaviours
