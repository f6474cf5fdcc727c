#pragma once

// Root displacements of the main network's stop, hide, cut-turn and
// stepping-turn clips at an arbitrary angle, interpolated from the entries
// the network cache sampled at load time (every 45 or 90 degrees, left and
// right versions). Angles are in degrees, 0 straight ahead, negative to the
// left; results are in the character's frame (x along its side axis, z
// forward). Each lookup zero-fills its output first.

#include "QMP/Vector3.h"

#include <cstdint>

class AnimNetworkCache;

namespace ClipSampleLookups {

// Walk to idle from the left (foot 0) or the right (foot != 0) foot: ten
// entries from 41 (51 for the right foot).
void GetWalkToIdleDisplacement(const AnimNetworkCache& cache, int32_t foot, float angle, QMP::Vector3& out);
// Jog to idle: ten entries from 81 (91 for the right foot).
void GetJogToIdleDisplacement(const AnimNetworkCache& cache, int32_t foot, float angle, QMP::Vector3& out);
// Jog to hide: entries 101 and 102 for side 0, 107 and 108 otherwise,
// blended over -90..0 and 0..90 degrees.
void GetJogToHideDisplacement(const AnimNetworkCache& cache, int32_t side, float angle, QMP::Vector3& out);
// Cut turn: right turns (above 0) from entries 113-116, left turns (0 and
// below) from entries 117-121; a turn in (-45, 0] is the 45 degree left
// turn, in (0, 45] the 45 degree right turn.
void GetCutTurnDisplacement(const AnimNetworkCache& cache, float angle, QMP::Vector3& out);
// A stepping turn: the step towards `stepAngle`, turning by `turnAngle`,
// scaled between the on-spot turn (distance 0) and the full step (distance
// at or beyond the step's own ground length). outTime receives the step's
// interpolated time; outWeight (optional) the distance weight in [0, 1].
// When the step reaches no farther than the on-spot turn (within a
// centimetre) the weight is 1 for a distance beyond the on-spot turn's reach
// and a centimetre, else 0.
void GetStepTurnDisplacement(const AnimNetworkCache& cache, float stepAngle, float distance, float turnAngle,
                             float* outWeight, float& outTime, QMP::Vector3& out);

} // namespace ClipSampleLookups
