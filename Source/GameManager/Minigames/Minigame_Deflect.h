#pragma once

// The deflect training (type 4): the player throws balls at the Tumbo, which
// stands in its deflect routine inside a ring and blocks, punches, chops or
// shows a special move. The item is a ball spec picked in the inventory; one
// ball at a time is held at the bottom of the view, a swipe throws it, and
// the thrown ball's projectile component reports a deflection or a miss.
// Every counted deflection is one successful move; the one that uses up the
// ball's training breaks the ball and ends the session.

#include "Minigames/Minigame.h"

#include "DynamicObject/BallSpecification.h"
#include "Projectile/ProjectileComponent.h"

class DeflectRoutineSource;
struct TavDictionaryEntry;

class Minigame_Deflect : public Minigame, public ProjectileComponent::DeflectTarget {
public:
    struct Settings {
        float skillLevelForBlock = 0.5f;
        float skillLevelForPunch = 0.75f;
        float skillLevelForChop = 0.85f;
        float ballFiringPositionY = -0.55f;
        float ballFiringPositionOffset = 1.5f;
        float ballFiringLoadRate = 10.0f;
        float horizontalOffset = 1.5f;
        float slowLaunchFactor = 0.5f;
        float fastLaunchFactor = 1.5f;
        float ballLifeSpan = 4.0f;
    };
    static constexpr const char* kDataPath = "Media/Minigames/DeflectMinigame.json";
    static constexpr float kZoneRadius = 1.25f;
    // The speed a throw never exceeds, m/s (also that of an unreachable aim).
    static constexpr float kMaxLaunchSpeed = 15.0f;
    // Collision mask of a thrown ball's shapes.
    static constexpr uint32_t kThrownMask = 0x40029;
    // Deflect levels a thrown ball carries.
    enum DeflectLevel : int32_t {
        kLevelChop = 3,
        kLevelPunch = 2,
        kLevelBlock = 1,
        kLevelNone = 0,
        kLevelSpecial = -1,
        kLevelExhausted = -2,
        kLevelUnskilled = -3,
    };

    // Reads the settings file; a missing or unreadable file or a key that is
    // not a number keeps the default.
    static void LoadData();
    static void LoadFrom(const TavDictionaryEntry* root);
    static const Settings& GetSettings();
    // The projectile components tell `deflect` of its balls (the manager
    // hands its deflect minigame over at its initialisation) and stop.
    static void InstallProjectileHandlers(Minigame_Deflect& deflect);
    static void RemoveProjectileHandlers();
    // Frees the balls broken since the last call. A ball breaks inside its
    // own projectile component's report, so it is freed afterwards, from the
    // manager's next update.
    static void DestroyBrokenBalls();
    static size_t GetBrokenBallCount();

    // The inventory picks a ball by its shop item id or its object spec's
    // name. Only a loaded ball spec is taken; anything else is refused with
    // a log and changes nothing (false).
    static bool SelectBallSpec(const char* itemName);
    static const BallSpecification* GetSelectedBallSpec();
    static bool IsBallInfoShown();
    static float GetBallInfoTime();
    // The ring the Tumbo stands in; lives as long as the program.
    static class MinigameZone& GetDeflectZone();

    // The routine the Tumbo deflects in is found through routines.
    explicit Minigame_Deflect(DeflectRoutineSource& routines) : m_routines(routines) {}

    MinigameType GetType() const override { return kMinigameDeflect; }
    int32_t GetTrainingType() const override { return 3; }
    void OnObjectRemoved(DynamicObject* object) override;
    const char* GetItemName() const override;
    bool HasItemSpec() const override;
    const char* GetItemShopName() const override;
    void FillPrompt(IdleHints::HintRecord* prompt) override;
    bool GetUnlockGroupName(TavStringT* out) const override;

    // The thrown ball's component: deflected at the level, or passed by
    // (heard only while this minigame is the active one).
    void OnProjectileHit(ProjectileComponent* component, int32_t deflectLevel) override;
    void OnProjectileFinished(ProjectileComponent* component) override;

    void CreateProjectile();
    // The swipe's sideways (x) and strength (y) components, each clamped to
    // [-1, 1]; nothing without a held ball.
    void FireProjectile(float x, float y);
    void ReleaseBallPhysics();
    // Where the held ball sits now: in front of the camera, drawn back by
    // the remaining load.
    void GetHeldBallPosition(float out[3]) const;

    DynamicObject* GetHeldBall() const { return m_heldBall; }
    float GetBallLoad() const { return m_ballLoad; }
    bool IsBonusBall() const { return m_bonusBall; }
    bool IsNextBonusBall() const { return m_nextBonusBall; }

protected:
    void OnBegin() override;
    void OnEnd() override;
    void OnUpdate(float dt) override;

private:
    void UpdateHeldBall(float dt);
    void CloseBallInfo();
    // The special a bonus ball shows; -1 when none qualifies.
    int32_t ChooseSpecial() const;

    float m_ballLoad = 0.0f;
    bool m_bonusBall = false;
    bool m_nextBonusBall = false;
    BallSpecification m_projectileData;
    DynamicObject* m_heldBall = nullptr;
    DeflectRoutineSource& m_routines;
};
