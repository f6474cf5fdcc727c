#pragma once

// Routine_Sparring: a reaction game with the player. The character stands
// before the camera holding pads and shows one hand at one of three
// heights; the player taps the shown hand; after a hit it shows a new pose,
// and after a random number of hits the game ends with a great, happy or
// sad reaction. A tap on the head, or three seconds without a hit after the
// character asked for attention, also ends it. Every touch goes to it.
//
// States: 0 walking to the spot, 1 first pose, 2 waiting for the player,
// 3 raising the pads, 4 changing pose after a hit, 5 ending, 6 done.

#include "Routine.h"
#include "RoutineWorlds.h"

#include "QMP/Vector3.h"
#include "TavRandom.h"

#include <cstdint>

// What the sparring routine asks of the world beyond the routine services:
// whether a touch's ray through the camera meets a sphere, the pad's sound
// and the pads' removal. The program installs its own; without one no tap
// meets a hand.
class SparringWorld {
public:
    virtual ~SparringWorld() = default;
    virtual bool GestureHitsSphere(int32_t gesture, const QMP::Vector3& centre, float radius) const = 0;
    // The item held in the hand's slot (0 left, 1 right) plays the event.
    virtual void PlayHeldItemAudio(int32_t slot, const char* event) = 0;
    virtual void DeleteHeldItems() = 0;
};

class Routine_Sparring final : public Routine {
public:
    enum State : int32_t { kWalking = 0, kFirstPose, kWaiting, kRaising, kChangingPose, kEnding, kDone };
    static constexpr float kHandRadius = 0.2f;
    static constexpr float kIgnoredLimit = 3.0f;
    static constexpr float kHoldTime = 0.07f;

    Routine_Sparring(AIDirector& director, const RoutineWorlds& worlds);

    // The world it acts in, from its maker's record (null: nothing to act on).
    SparringWorld* GetWorld() const { return m_worlds.sparring; }

    int32_t GetKind() const override { return RoutineKind::kSparring; }
    bool HandlesGesture(int32_t gesture) const override;
    int32_t GetState() const override { return m_state; }

    // Tests: the routine's own generator, from which every draw comes.
    void SeedRandom(uint32_t seed) { m_random.SetSeed(seed, 0); }
    int32_t GetTargetHits() const { return m_targetHits; }
    int32_t GetHits() const { return m_hits; }
    int32_t GetShownSide() const { return m_shownSide; }
    int32_t GetShownHeight() const { return m_shownHeight; }
    int32_t GetNextSide() const { return m_nextSide; }
    int32_t GetNextHeight() const { return m_nextHeight; }
    void SetStateForTest(int32_t state) { m_state = state; }
    void ChooseNextPoseForTest() { ChooseNextPose(); }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    const RoutineWorlds& m_worlds;

    void OnTap(int32_t gesture);
    void ChooseNextPose();
    // The draws the game once took from the C library.
    int32_t Rand() { return static_cast<int32_t>(m_random.Next() & 0x7fffffffu); }

    int32_t m_state = kWalking;
    bool m_attentionRequested = false;
    float m_attentionTimer = 0.0f;
    QMP::Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_spotFacing{0.0f, 0.0f, 1.0f, 0.0f};
    float m_holdTimer = 0.0f;
    int32_t m_shownSide = 0;
    int32_t m_nextSide = 0;
    int32_t m_shownHeight = 1;
    int32_t m_nextHeight = 1;
    float m_timeLimit = 0.0f;
    float m_elapsed = 0.0f;
    int32_t m_targetHits = 2;
    int32_t m_hits = 0;
    float m_ignoredTime = 0.0f;
    TavRandom m_random;
};
