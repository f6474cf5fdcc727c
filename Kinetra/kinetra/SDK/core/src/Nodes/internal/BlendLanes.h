#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// The one-pass interpolating blends of full buffers at each vector width the
// kernels have. BlendOpsBase takes the widest this processor runs; every
// width gives the same bits, and its tests hold each width to that.
// Arrays as the kernels take them: padded to a multiple of four channels,
// the output distinct from the sources.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR::blendlanes {

enum class Width
{
    Four,    // the vector unit every build has
    Eight,   // AVX
    Sixteen, // AVX-512
};

// The widest this processor (and its system) runs.
Width widest();

// blend2InterpAttInterpPos's full path; w already clamped.
void twoPose(Width width, const QMP::Vector3* pos0, const QMP::Vector3* pos1, const QMP::Quat* att0,
             const QMP::Quat* att1, float w, uint32_t n, QMP::Vector3* outPos, QMP::Quat* outAtt);
// blendWeightedInterpAttInterpPosFull's channels: `count` sources (1 to
// BlendOpsBase::kMaxWeightedSources) by their weights.
void weighted(Width width, const QMP::Vector3* const* pos, const QMP::Quat* const* att, const float* weights,
              uint32_t count, uint32_t n, QMP::Vector3* outPos, QMP::Quat* outAtt);

} // namespace KR::blendlanes
