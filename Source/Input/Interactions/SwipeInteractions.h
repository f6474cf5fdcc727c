#pragma once

// Three small interactions the gesture dispatch builds for particular
// situations, and the head test two routines use:
// - DeflectSwipeInteraction: in the Deflect minigame, a swipe that starts
//   low in the middle of the screen fires a ball at the Tumbo, aimed by the
//   swipe's direction, as strong as it is quick;
// - HighFiveInteraction: in the HighFive routine, a finger on a raised hand
//   tells the routine which hand;
// - GroundTapInteraction: a tap on the ground sends the Tumbo there (while
//   it skates, it glides there instead).
// Screen positions are fractions (y downwards) or pixels; world metres.

#include "Interaction.h"
#include "ProdInteractions.h"

#include <cstdint>

class Tumbo;

namespace InteractionGame {
class World;
}

class DeflectSwipeInteraction : public Interaction {
public:
    static constexpr float kSlowReference = 0.001f;
    static constexpr float kFastReference = 0.007f;
    static constexpr float kSpeedThreshold = 0.004f;
    // An aim pointing further down than this fires nothing.
    static constexpr float kDownwardAim = 0.35f;
    // Screen fractions from the start after which a swipe fires.
    static constexpr float kFireDistance = 0.2f;

    // The minigame and its ball are `game`'s (not owned), which outlives
    // the swipe.
    DeflectSwipeInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game);
    // The finger lifted: an armed swipe of two samples or more fires.
    ~DeflectSwipeInteraction() override;

    void Update(float dt) override;

    // The ball the means give (aim angle over pi, power -1 to 1); false when
    // the aim points down and nothing is fired.
    bool Aim(float* outAngle, float* outPower) const;
    // The power for a mean-velocity length.
    static float Power(float speed);

    float start[2] = {0.0f, 0.0f};
    float slowReference = kSlowReference;
    float fastReference = kFastReference;
    float speedThreshold = kSpeedThreshold;
    bool armed = false;
    Vector4 meanMovement;
    Vector4 meanVelocity;
    int32_t samples = 0;

private:
    void Fire();

    InteractionGame::World& m_game;
};

class HighFiveInteraction : public RayInteraction {
public:
    static constexpr float kHandRadius = 0.2f;
    // On the hands of `game`'s Tumbo.
    HighFiveInteraction(const ExtendedTouchEvent& touch, const InteractionRay& ray, InteractionGame::World& game);
};

class GroundTapInteraction : public Interaction {
public:
    static constexpr int32_t kEventGroundTapped = 51;
    // Sends `game`'s Tumbo.
    GroundTapInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game);
    void Update(float) override {}
};

// The head's sphere radius around the "Cowl" joint.
inline constexpr float kTumboHeadRadius = 0.3f;
// Whether the ray passes through the Tumbo's head; false without one.
bool RayHitsTumboHead(const Tumbo* tumbo, const InteractionRay& ray);
// Whether a ray (unit direction) passes through a sphere in front of or
// around its origin.
bool RayHitsSphere(const InteractionRay& ray, float cx, float cy, float cz, float radius);
