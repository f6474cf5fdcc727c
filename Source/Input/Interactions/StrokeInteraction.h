#pragma once

// The player stroking the Tumbo's head with a held finger. Nothing physical:
// the Tumbo's network plays the stroke ("TumboStroke" until "Stop") and is
// told where the finger is on the head and how much it rubs. One second of
// stroking with some strength earns investigatory experience and event 56,
// once. The stroke ends itself when the finger leaves the head.
//
// World coordinates in metres, y up; screen fractions with y downwards.

#include "Interaction.h"

#include "Audio/IntervalTimer.h"

#include <cstdint>

class Tumbo;

namespace InteractionGame {
class World;
}

class StrokeInteraction : public Interaction {
public:
    static constexpr int32_t kEventStroked = 56;
    static constexpr float kRewardTime = 1.0f;
    // The head sphere the finger's ray must meet, and the rubbing spot on it.
    static constexpr float kHeadSphereRadius = 1.3f;
    static constexpr float kFullStrengthDistance = 0.135f;
    static constexpr float kFadeDistance = 0.065f;
    static constexpr float kLeaveDistance = 0.4f;
    // The most StrokeLR and StrokeFB move an update.
    static constexpr float kParameterStep = 0.3f;

    // Strokes `game`'s Tumbo; `game` (not owned) outlives the stroke.
    StrokeInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game);
    ~StrokeInteraction() override;

    void OnTouchEnded() override;
    void Update(float dt) override;
    void End() override;

    // The strength factor for a finger `d` from the head's point (x and y).
    static float StrengthFactor(float d);
    // Steps 4 on of the update: parameters and strength from the head's and
    // the touch's screen fractions; the reward. Answers the strength.
    float Stroke(float dt, float headX, float headY, float factor, const Vector4& headPosition);

    float strokeActivity = 0.0f;
    float previousMovementLength = 0.0f;
    float previousMovementChange = 0.0f;
    IntervalTimer rewardTimer;
    Tumbo* tumbo = nullptr;

private:
    // The stroke's end: the network told to stop, and a stroke not yet begun
    // taken back.
    void StopStroking();

    InteractionGame::World& m_game;
    // Whether the Tumbo's network has entered the stroke.
    bool m_playing = false;
};
