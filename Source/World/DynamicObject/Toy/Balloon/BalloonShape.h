#pragma once

// What a balloon's drawing shows, worked out from the balloon alone: the
// weights of the model's six blend targets (three inflation shapes and the
// deflating flap), the specular value that grows with the inflation, whether
// the ring at the string's loose end shows, and the three points of the
// string's strip (the balloon's end, a middle through which it sags, and the
// loose or tied end). The renderable applies them.

#include "Balloon/Balloon.h"
#include "PhysicsValues.h"

#include <cstdint>

namespace BalloonShape {

// The blend targets, in this order.
enum Target : int32_t {
    kInitialInflate = 0,
    kMediumInflate,
    kLargeInflate,
    kInitialDeflate,
    kLeftDeflate,
    kRightDeflate,
    kTargetCount,
};
inline constexpr const char* kTargetNames[kTargetCount] = {
    "Balloon_Initial_Inflate", "Balloon_Medium_Inflate", "Balloon_Large_Inflate",
    "Balloon_Initial_Deflate", "Balloon_Left_Deflate",   "Balloon_Right_Deflate"};
// The colours by colour index (alpha 1).
inline constexpr float kColours[4][3] = {
    {0.8f, 0.0f, 0.0f},
    {0.0f, 150.0f / 255.0f, 245.0f / 255.0f},
    {254.0f / 255.0f, 112.0f / 255.0f, 226.0f / 255.0f},
    {39.0f / 255.0f, 239.0f / 255.0f, 3.0f / 255.0f},
};
inline constexpr float kFlapSpeed = 34.0f; // radians per second
inline constexpr float kTiedStringLength = 1.0f;
inline constexpr float kFreeStringLength = 0.015f;
inline constexpr float kFreeEndStep = 0.025f;
inline constexpr float kStringWidth = 0.0125f;

// The weights at inflation f; in state 2 (deflating) the flap advances its
// phase by dt first.
void ComputeWeights(float f, int32_t state, float dt, float* flapPhase, float outWeights[kTargetCount]);
float Specular(float f);
// The ring shows while the balloon floats free or hangs from the finger.
bool RingVisible(int32_t state, Balloon::AttachKind kind);
// The middle point of a string from p0 to p2 of length l: straight (the
// midpoint) when the ends are at least l apart or the string hangs
// straight down, else sagging below the lower end's side.
PhysicsVec3 SagPoint(const PhysicsVec3& p0, const PhysicsVec3& p2, float l);
// The loose end of a free balloon's string, following the knot from where
// it was last frame.
PhysicsVec3 FollowFreeEnd(const PhysicsVec3& knot, const PhysicsVec3& lastEnd);
// The string's end for this frame, from where it was: a tied balloon's on
// its holder, a free one's following the knot (once a frame, whether the
// frame is drawn or not).
PhysicsVec3 AdvanceStringEnd(const Balloon& balloon, const PhysicsVec3& lastEnd);
// The strip's three points for the balloon as the frame draws it; a free
// balloon's string ends at `stringEnd`, the frame's advanced end.
void ComputeStringPoints(const Balloon& balloon, const PhysicsVec3& stringEnd, PhysicsVec3* outP0,
                         PhysicsVec3* outP1, PhysicsVec3* outP2);

} // namespace BalloonShape
