#pragma once

// Routine_Recovery: looks after the character from the moment physics takes
// its body (it trips, is thrown, falls, is knocked down) until it stands
// again in the state it returns to. It predicts landings and grants perfect
// ones, asks the network to get up when the ground and the scene are quiet,
// feeds the get-up pose, rewards a landing once per activation, and ends
// once the network is back in its idle, skating or fighting state.
//
// The phases follow the network's flags: out of action (lying, waiting for
// quiet flat ground), the soft-keyframe get-up, the hard-keyframe get-up,
// back in the return state ("DefaultBalance", done). A fall may come at any
// point; each new fall rolls the perfect landing afresh.

#include "Routine.h"
#include "RoutineCharacter.h"

#include <memory>

class Routine_Recovery final : public Routine {
public:
    static constexpr int32_t kEventRecoveryEnded = 107;
    static constexpr int32_t kEventRecoveryPhase = 109;
    // The soft-keyframe phase gives up waiting for a calm scene after this.
    static constexpr float kGetUpPatience = 0.75f;
    // The get-up variation whose return state is the fight's stance.
    static constexpr int32_t kGetUpIntoTheFight = 3;
    // A body with no ground under its hips (nothing within the landing
    // ray's reach) for this long has left the level, flung over its walls
    // or through a gap, and would fall for ever out of sight: it is put
    // back at the level's entry, at rest this high over it (seconds, m).
    static constexpr float kLostAfter = 1.0f;
    static constexpr float kLetDownHeight = 0.5f;
    // The experience reward of a landing: amount, reason, fly-up flags.
    static constexpr int32_t kLandingXp = 1;
    static constexpr int32_t kLandingXpReason = 10;
    static constexpr int32_t kLandingXpFlags = 3;

    explicit Routine_Recovery(AIDirector& director);

    int32_t GetKind() const override { return RoutineKind::kRecovery; }
    const char* GetName() const { return "Recovery"; }
    bool IsFlagged() const override { return true; }
    void Prepare(const RoutineRequest& request) override;

    void Setup(int32_t a, int32_t b, int32_t c);
    // The touch interactions pick the get-up of a reaction (0: the plain one).
    void SetGetUpVariation(int32_t variation) { m_getUpVariation = variation; }
    int32_t GetGetUpVariation() const { return m_getUpVariation; }

    // The chance of a perfect landing at a player level for an unlock level
    // (-1: no unlock): 0 below level 1's share, half once the unlock is reached.
    static float LandingChance(int32_t playerLevel, int32_t unlockLevel);
    // Seconds to fall `height` metres to the ground from vertical speed v
    // under gravity g (negative); 0 for 0.2 m or less.
    static float TimeToGround(float height, float v, float g);

    // Where the shapes near the lying hips lie, as one unit direction: each
    // shape's direction weighted by how close its bounds come (2 - d, 0.1
    // from 1.9 m); zero without any.
    static QMP::Vector3 ObstacleDirection(const QMP::Vector3& hip, const RoutineCharacter::NearbyShape* shapes,
                                          int32_t count);
    // The roll axis for obstacles towards P and the spine along S (both
    // unit): the spine, turned the other way, with *sign +1, when P·S falls
    // below 0.35 times the previous sign, else as it is with *sign -1.
    static QMP::Vector3 RollAxis(const QMP::Vector3& p, const QMP::Vector3& s, float* sign);
    // A face-down get-up's arm fix for an elbow whose axis projects d onto
    // the get-up direction.
    static float ArmFix(float d);

    bool IsPerfectLanding() const { return m_perfectLanding; }
    float GetArmFixSign() const { return m_armFixSign; }
    bool WasLandingRewarded() const { return m_landingRewarded; }
    float GetGetUpTimer() const { return m_getUpTimer; }
    int32_t GetPerfectLandingsLevel() const { return m_perfectLandingsLevel; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;

private:
    enum class ReturnState { kIdle, kFighting, kSkating };

    RoutineCharacter& Body() const;
    // True when the ray down from the hips found ground.
    bool PredictLanding();
    void SetReturnState();
    ReturnState GetReturnState() const;
    bool IsReturnStateShown() const;
    bool OutOfActionStep();
    void RollLyingBody();
    // Writes the get-up's type, arm fixes and way to rise for the body as it
    // lies. `settled`: the body has been calm enough to get up since the
    // get-up was asked for; until then it may still roll over the ground, and
    // the way to rise follows it.
    void SetGetUpPose(bool settled);
    // Whether the hips lie over a trampoline and the body does not stand.
    bool LiesOnATrampoline(const QMP::Vector3& hip) const;
    // Whether the body still stands: its trunk within `tilt` degrees of
    // upright, its hips over the floor higher than a lying body's, not
    // carried off along the ground.
    bool StandsOnItsFeet(float tilt) const;
    // A Bumblo body the network holds in its drunken state, still on its
    // feet however it lurches: its own balance keeps it up, and a get-up
    // would only take it out of the stagger.
    bool StaggersOnItsFeet() const;
    // Whether the body lies: its hips as low over what is under them as a
    // lying body's, or its trunk further over than a knocked-over one's.
    bool LiesDown() const;
    // The hips' height over what the body stands on (m), false when nothing
    // lies within `reach` under them: over the ground under the feet when
    // that lies lower than what is under the hips (a body standing beside
    // an object, its hips over the object's edge), else over what is under
    // the hips.
    bool HipsOverFooting(float reach, float* height) const;
    void Finish();
    // A body the network still shows in a held pose when no finger holds it
    // (its release was lost: taken over by a pose asked for as the finger
    // lifted, or while the network went into one) would hang in that pose
    // where it lies, never to get up; it is released again.
    void LetGoIfNoLongerHeld();
    // Puts a body that left the level back at its entry; true when it did.
    bool BringBackIfLost(bool groundUnder, float dt);

    std::unique_ptr<RoutineCharacter> m_body;
    int32_t m_getUpVariation = 0;
    int32_t m_setup[3] = {-1, -1, -1};
    float m_getUpTimer = 0.0f;
    float m_armFixSign = 0.0f;
    bool m_perfectLanding = false;
    bool m_wasFreefalling = false;
    bool m_landingRewarded = false;
    // The get-up under way steadies a body still on its feet: asked for
    // while it stood, and it has stood on every frame since.
    bool m_steadying = false;
    // The body has been calm enough to get up since the get-up was asked
    // for: its way to rise is settled (SetGetUpPose).
    bool m_wayToRiseSettled = false;
    // How long the landing ray has found no ground under the hips.
    float m_groundlessTime = 0.0f;
    int32_t m_perfectLandingsLevel = -1;
};
