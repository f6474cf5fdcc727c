#pragma once

// The ball gun: a turret that, every few seconds, turns towards the
// character and fires a tennis ball at it along a ballistic arc. A tap makes
// it fire at once; the character's Investigate routine can make it aim or
// start a sequence. Each shot is a use of the player's item; the shot that
// uses the item up drops the coins of its shop entry, once, and a used-up
// gun no longer fires on its own. Its animation network is its own
// character's (BallGunCharacter); a gun whose network did not load keeps its
// parameters itself and stands in its "Default" state. Main thread.

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "PhysicsValues.h"

#include "TavString.h"

#include <cstdint>

class BallGunCharacter;
struct TavJSONValue;

// "BALLGUN_DATA" of the gun's object file; without it (or a key) the
// defaults stand.
struct BallGunData {
    static constexpr const char* kDefaultBallPath = "Media/Objects/Fluff/Ball/TennisBall/TennisBall.spec";
    TavStringT ballPath; // empty: the tennis ball
    float shotSpeed = 10.0f;
    float shotPeriod = 6.0f;
    float shotTimeDeviation = 2.0f;
    // True when the section was there. Non-finite or negative values keep
    // their defaults (a speed must be above 0).
    static bool Read(const TavJSONValue* specRoot, BallGunData& out);
    const char* GetBallPath() const { return ballPath.IsEmpty() ? kDefaultBallPath : ballPath.CStr(); }
};

// The aiming arithmetic of the gun.
namespace BallGunAim {
inline constexpr float kGravity = 9.81f;
inline constexpr float kTurnSpeed = 180.0f; // degrees per second
inline constexpr float kFireTolerance = 10.0f;
// The launch elevation (radians) that carries a ball `distance` metres on
// level ground at `speed`: 45 degrees past the longest reach.
float Elevation(float distance, float speed);
// The unit launch direction towards a target `d` away (its height ignored);
// zero for a target straight above or below.
PhysicsVec3 Direction(const PhysicsVec3& d, float speed);
// One frame's turn from `current` towards `bearing` (degrees), at most
// kTurnSpeed·dt, wrapped into [-180, 180]. `fullPositive` tells whether the
// step was the whole positive step (the creak plays).
float Turn(float current, float bearing, float dt, bool* fullPositive);
bool MayFire(float sequenceTime, float turn, float bearing);
// The idle time before the next automatic shot, for a draw r in [-1, 1].
float NextPeriod(float period, float deviation, float r);
} // namespace BallGunAim

// What the gun asks of the systems above the world: its placement, the
// player character, the balls it fires, the inventory, the shop and the
// coins it drops. The gun sits below those systems, so the program gives
// each gun one implementation as its factory makes it; tests their own.
class BallGunWorld {
public:
    virtual ~BallGunWorld() = default;

    // The turret head's world position and the gun's base forward axis
    // (horizontal, world).
    virtual bool GetHeadPosition(const DynamicObject* gun, float out[3]) const = 0;
    virtual bool GetBaseForward(const DynamicObject* gun, float out[3]) const = 0;
    // The player character's "Hip" and "Cowl" positions; false without one.
    virtual bool GetPlayerTargets(float outHip[3], float outCowl[3]) const = 0;
    // Whether placement holds this gun.
    virtual bool IsBeingPlaced(const DynamicObject* gun) const = 0;
    // A ball of the object file at the head, leaving with the velocity;
    // false when none was made.
    virtual bool FireBall(DynamicObject* gun, const char* specPath, const float position[3],
                          const float velocity[3]) = 0;
    // The player's entry for the item: its uses left; false without one.
    virtual bool GetInventoryUsage(const char* itemId, float* outUsage) const = 0;
    // The shop's coin value of the item; false without a shop item.
    virtual bool GetShopCoinValue(const char* itemId, int32_t* outCoins) const = 0;
    // Coins that collect themselves after `autoCollect` seconds.
    virtual void DropCoins(const float position[3], int32_t value, float autoCollect) = 0;
    // A new gun joins what the player character may go up to and
    // investigate (it pokes the gun, which fires); nothing without one.
    virtual void AddToInvestigations(DynamicObject* gun) = 0;
};

// The parameters a gun without its network keeps. Names are compared as
// text; a gun has only a handful, so no lookup allocates. A name past the
// last slot is not kept (it reads 0).
struct BallGunKeptParameters {
    static constexpr int kCount = 8;
    const char* names[kCount] = {};
    float values[kCount] = {};
    float Get(const char* name) const;
    void Set(const char* name, float value);
};

class BallGun final : public DynamicObject {
public:
    static constexpr int32_t kEventTapped = 114; // item id
    static constexpr int32_t kEventFired = 115;  // item id
    static constexpr float kFirstShotDelay = 10.0f;
    static constexpr float kShotDelay = 0.2f;
    static constexpr float kTapSequenceTime = 2.0f;
    static constexpr float kRefundAutoCollect = 10.0f;
    // The network's markup messages (type 200) that play "Creak" and "Crank".
    static constexpr int32_t kCreakMark = 203;
    static constexpr int32_t kCrankMark = 204;

    // The gun of the object file at the transform, asking `world` (not
    // owned; it outlives the gun).
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform,
                                 BallGunWorld& world);

    BallGun(DynamicObjectSpecification* objectSpec, BallGunWorld& world);
    ~BallGun() override;

    void Update(float dt) override;
    // A tap starts a sequence (unless one runs) and always tells event 114.
    void OnTapped() override;
    void StartFiring();
    // One aiming step towards the character is pending; also answers to
    // the Investigate routine's request to fire.
    void RequestAim() { m_aimRequested = true; }
    void RequestFire() { RequestAim(); }
    void Fire();

    const BallGunData& GetData() const { return m_data; }
    bool IsFiring() const { return m_firing; }
    float GetIdleTime() const { return m_idleTime; }
    float GetNextShotPeriod() const { return m_nextShotPeriod; }
    float GetShotDelay() const { return m_shotDelay; }
    float GetSequenceTime() const { return m_fireSequenceTime; }
    const PhysicsVec3& GetAim() const { return m_aim; }
    int32_t GetShots() const { return m_shots; }
    int32_t GetRefunds() const { return m_refunds; }
    // Null when the gun's network did not load.
    BallGunCharacter* GetCharacter() const { return m_character; }

private:
    void BindNetworkSounds();
    void UpdateIdle(float dt);
    void UpdateFiring(float dt);
    void AimStep();
    void ApplyUsageAndRefund();
    bool Targets(PhysicsVec3* hip, PhysicsVec3* cowl) const;
    PhysicsVec3 Head() const;
    float Parameter(const char* name) const;
    void SetParameter(const char* name, float value);
    bool NodeActive(const char* node) const;
    float EmotionClipDuration(const char* node) const;
    void Request(const char* name);
    void BaseForward(float out[3]) const;

    BallGunWorld& m_world;
    BallGunCharacter* m_character = nullptr;
    BallGunKeptParameters m_keptParameters;
    BallGunData m_data;
    float m_idleTime = 0.0f;
    float m_fireSequenceTime = 0.0f;
    float m_shotDelay = kFirstShotDelay;
    float m_nextShotPeriod = 6.0f;
    bool m_firing = false;
    bool m_aimRequested = false;
    bool m_shotEmotionPending = false;
    bool m_aimAtHip = false;
    bool m_creakEnabled = true;
    PhysicsVec3 m_aim;
    int32_t m_shots = 0;
    int32_t m_refunds = 0;
};

// Makes the guns of the object factory's ball-gun type, each asking the
// world the factory was made with.
class BallGunFactory final : public DynamicObjectTypeFactory {
public:
    // Not owned; it outlives every gun made.
    explicit BallGunFactory(BallGunWorld& world);
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform,
                          const TavDictionaryEntry* settings) override;

private:
    BallGunWorld& m_world;
};
