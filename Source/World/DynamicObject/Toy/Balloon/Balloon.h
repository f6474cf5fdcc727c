#pragma once

// A balloon: a toy the player inflates from the inventory, lets go of, ties
// to an object, to a part of the character's body or to the finger (a bare
// actor), and pops with a tap. Its one body (a sphere) has no gravity: every
// force on it comes from its own update, which also lifts what it is tied
// to. Every balloon is in one list in creation order; UpdateAll, once per
// world step before the physics step, counts the balloons that share a
// holder, drives the character's hand poses and inflates the balloons the
// player is blowing up. Main thread.

#include "DynamicObject/DynamicObject.h"
#include "PhysicsValues.h"

#include "TavArray.h"
#include "TavString.h"

#include <cstdint>

namespace platform::physics {
class DistanceJoint;
class RigidBody;
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

class BalloonWorld;
struct PhysicsActorRecord;
struct TavJSONValue;

class Balloon final : public DynamicObject {
public:
    enum AttachKind : int32_t { kAttachNone = 0, kAttachObject = 1, kAttachCharacter = 2, kAttachPoint = 3 };
    static constexpr const char* kSpecPath = "Media/Objects/Balloon/Balloon.spec";
    static constexpr float kMinInflation = 0.3f;
    static constexpr float kStringLength = 1.0f;
    static constexpr float kMass = 0.25f;
    static constexpr float kLifetime = 120.0f;
    static constexpr float kDeflateBelowLifetime = 4.0f;
    static constexpr float kLiftGain = 7.0f;
    static constexpr float kDeflateRate = 0.4f;
    static constexpr int32_t kPartCount = 6;
    // Game events.
    static constexpr int32_t kEventTied = 40;     // holder, body part, shop id
    static constexpr int32_t kEventUntied = 41;   // the same
    static constexpr int32_t kEventPopped = 42;   // attach kind, spawn position, item name
    static constexpr int32_t kEventInflated = 43; // item name
    // The character's network parameters and requests.
    static constexpr const char* kHeldByBalloons = "ControlParameters|HeldByBalloons";
    static constexpr const char* kHoldLeft = "ControlParameters|BalloonHoldLeft";
    static constexpr const char* kHoldRight = "ControlParameters|BalloonHoldRight";

    // The item name of a kind ("balloon_red" for anything but 0-4).
    static const char* GetBalloonName(int32_t kind);
    // The body-part name of a part index; null outside 0-5.
    static const char* GetPartName(int32_t part);
    // The kind new balloons take (the inventory screen's pick; -1 at start).
    static void SetCurrentType(int32_t kind);
    static int32_t GetCurrentType();
    // Balloon mode (the inventory's interactive balloon pick): while it is
    // 1 a resting finger blows up a balloon of the current kind; 0 at start.
    static void SetMode(int32_t mode);
    static int32_t GetMode();
    // Every tap's pixel is noted, so that a balloon can be blown up under
    // the last one; false before any tap.
    static void NoteTap(float x, float y);
    static bool GetLastTap(float out[2]);
    // Makes a balloon of the kind from its object file at the transform:
    // kinematic and without gravity until it is let go, asking `world`
    // (BalloonWorld.h; not owned, it outlives the balloon) what it needs of
    // the game. Null (with a log) when the object file is missing.
    static Balloon* Create(const char* specPath, const PhysicsTransform& transform, int32_t kind,
                           BalloonWorld& world);
    static Balloon* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform,
                           int32_t kind, BalloonWorld& world);

    Balloon(DynamicObjectSpecification* objectSpec, int32_t kind, BalloonWorld& world);
    ~Balloon() override;

    // "BALLOON_DATA": "INFLATION_TIME" and "RING_NAME".
    void ReadBalloonData(const TavJSONValue* specRoot);
    // The size as a fraction; below 0 destroys the balloon. The sphere
    // follows the size and sits on the knot (the actor's origin): its radius
    // is the drawn shape's largest half-extent, or, before the balloon is
    // drawn, the object file's radius scaled by the size.
    void SetInflation(float inflation);
    // One step of inflating; past the inflation time it ends instead.
    void Inflate(float dt);
    // Lets the body fly (dynamic, 0.25 kg).
    void Activate();
    // The finger is lifted or the time is up: too small a balloon loses its
    // air, a big enough one takes its item from the inventory.
    void FinishInflation();
    void ConsumeInventoryBalloon();
    void Deflate(bool awardXp);

    // The ties, each on a 1 m string that only limits the distance. None is
    // made below the minimum inflation. `screenPoint` (optional) picks an
    // attach locator of the holder. True when a tie was made.
    bool AttachToObject(PhysicsActorRecord* holderRecord, const PhysicsVec3& worldPoint,
                        DynamicObject* holder, const float* screenPoint = nullptr);
    bool AttachToCharacter(platform::physics::RigidActor* partActor, const PhysicsVec3& worldPoint,
                           const void* character, int32_t bodyPart);
    bool AttachAtPoint(platform::physics::RigidActor* actor, const PhysicsVec3& worldPoint);
    // The world point of the holder's attach locator shown nearest to the
    // screen point (pixels) through the world's camera; false, `outWorld`
    // untouched, when it has none.
    static bool NearestAttachLocator(const BalloonWorld& world, const DynamicObject& holder,
                                     const float screenPoint[2], PhysicsVec3* outWorld);
    void Detach();

    // A tap pops the balloon (unless it already deflates); a hold grabs its
    // string (the interaction is the input layer's: true when one may
    // start).
    void OnTapped() override;
    bool CanBeGrabbed() const;

    // One world step of flight and lift.
    void Update(float dt) override;
    void SetSiblingCount(int32_t count);

    // Where the balloon was made.
    QMP::Vector3 GetPosition() const override;
    void PlayDestroyEffects() override {}
    // The colour the balloon shows ("balloon_red" ... "balloon_green").
    const char* GetColourName() const;
    // The colour index (0 red, 1 blue, 2 pink, 3 green; -1 none), drawn at
    // creation for a multi-coloured balloon.
    int32_t GetColourIndex() const { return m_colourIndex; }

    bool IsAttached() const { return m_attached; }
    AttachKind GetAttachKind() const { return m_attachKind; }
    const void* GetHolder() const { return m_holder; }
    int32_t GetBodyPart() const { return m_bodyPart; }
    platform::physics::RigidActor* GetHolderActor() const { return m_holderActor; }
    platform::physics::DistanceJoint* GetStringJoint() const { return m_stringJoint; }
    platform::physics::RigidDynamic* GetBody() const;
    float GetInflation() const { return m_inflation; }
    float GetInflationTime() const { return m_inflationTime; }
    float GetMaxInflationTime() const { return m_maxInflationTime; }
    const TavStringT& GetRingName() const { return m_ringName; }
    float GetLiftRamp() const { return m_liftRamp; }
    float GetAnchorTargetHeight() const { return m_anchorTargetHeight; }
    void SetAnchorTargetHeight(float height) { m_anchorTargetHeight = height; }
    int32_t GetSiblingCount() const { return m_siblingCount; }
    bool IsActive() const { return m_active; }
    bool IsDeflating() const { return m_deflating; }
    float GetAge() const { return m_age; }
    int32_t GetKind() const { return m_kind; }
    // The renderable's state: 0 inflating, 1 floating, 2 deflating.
    int32_t GetRenderState() const { return m_renderState; }
    const PhysicsVec3& GetSpawnPosition() const { return m_spawnPosition; }
    // The string's end as the frame's render update left it.
    const PhysicsVec3& GetStringEnd() const { return m_stringEnd; }
    void SetStringEnd(const PhysicsVec3& end) { m_stringEnd = end; }
    // How often "BalloonTie" played.
    int32_t GetTieSounds() const { return m_tieSounds; }
    // The string's end on the holder in the world (the anchor W).
    PhysicsVec3 GetAnchor() const;
    // Full and partial lift as this balloon's holder is lifted now.
    bool IsFullLift() const;
    bool IsPartialLift() const;
    // The lift thresholds (lo, hi) of an object's weight class.
    static void GetLiftThresholds(int32_t weightClass, int32_t* outLow, int32_t* outHigh);

    // The list.
    static Balloon* GetFirst();
    Balloon* GetNext() const { return m_next; }
    static int32_t GetListCount();
    static void InitialiseBalloons();
    static void DeinitialiseBalloons() {}
    // The step's work in `world` (the character's hands and requests, the
    // balloons being blown up).
    static void UpdateAll(BalloonWorld& world, float dt);
    static void UpdateInflating(BalloonWorld& world, float dt);
    // The balloons tied to the holder (null: the player character, as the
    // balloons' world names it); a name of non-zero length counts only
    // balloons showing that colour.
    static int32_t CountAttachedBalloons(const void* holder, const char* name);
    // A balloon object's colour name; "" for anything but a balloon.
    static const char* GetColourName(const DynamicObject* object);
    static void DetachFromObject(const DynamicObject* object);
    static void DetachAllFrom(const void* holder);
    static void ReleaseAllFrom(const void* holder);
    // A balloon of the current kind starts inflating at the point in
    // `world`, which lists it among the character's interests meanwhile.
    static Balloon* SpawnFromInventory(BalloonWorld& world, const PhysicsVec3& position);
    static void StopInflation(BalloonWorld& world, Balloon* balloon);
    static const TavArray<Balloon*>& GetInflating();
    // A full balloon tied at once to the character's part (-1: a random
    // one), living `lifetime` seconds when above 0. Null without a character
    // or an object file.
    static Balloon* SpawnForCharacter(BalloonWorld& world, int32_t part, float lifetime);
    // The touches inflating balloons, each with its world position.
    struct Touch {
        float position[3] = {0.0f, 0.0f, 0.0f};
    };
    // A touch is added while the world's inventory holds a balloon of the
    // current kind for it.
    static bool AddTouch(const BalloonWorld& world, const Touch* touch);
    static bool RemoveTouch(const Touch* touch);
    static bool IsTouchNearOther(const Touch* touch);
    static int32_t GetTouchCount();
    // Where a balloon blown up at a screen point grows: on the point's ray,
    // a metre in from the level's hidden front wall (met coming back from
    // 20 m out), never below the floor's height 0; false (out untouched)
    // when the camera's matrix cannot be inverted or the ray meets no front
    // wall.
    static bool ScreenToWorldPoint(const BalloonWorld& world, const float screenPoint[2], PhysicsVec3* out);
    // The character's markup event: swaps hands while it mirrors (as each
    // balloon's world tells).
    static void OnBalloonSwapEvent();
    void SwapHands();

private:
    friend struct BalloonTestAccess;

    bool MakeString(platform::physics::RigidActor* holderActor, const PhysicsVec3& localAnchor,
                    AttachKind kind, const void* holder, DynamicObject* holderObject, int32_t bodyPart);
    void PostTieEvent(int32_t id) const;
    void PopOrDeflate(bool awardXp);
    void UpdateFlight(float dt, platform::physics::RigidDynamic& body);
    void ApplyPartialLift(float g);
    void ApplyFullLift(float dt, float g);
    void ContainOnScreen(platform::physics::RigidActor& link, const PhysicsVec3& anchor, float strength,
                         float dt);
    bool HolderObjectExists() const;
    int32_t LiftCount() const { return m_siblingCount + 1; }
    void SetRenderState(int32_t state) { m_renderState = state; }

    BalloonWorld& m_world;
    Balloon* m_next = nullptr;
    Balloon* m_previous = nullptr;
    bool m_attached = false;
    AttachKind m_attachKind = kAttachNone;
    platform::physics::RigidActor* m_holderActor = nullptr;
    platform::physics::DistanceJoint* m_stringJoint = nullptr;
    const void* m_holder = nullptr;
    // An object holder by handle: its pointer is only trusted while the
    // registry still has an object of that serial there.
    DynamicObject* m_holderObject = nullptr;
    int32_t m_holderSerial = -1;
    // The holder object's last existence check and the registry's removal
    // count it was made at: searched for again only once an object went.
    mutable uint32_t m_holderCheckedAt = 0;
    mutable bool m_holderChecked = false;
    mutable bool m_holderAlive = false;
    // The holder's name as the tie's event gave it.
    TavStringT m_holderName;
    int32_t m_bodyPart = -1;
    float m_liftRamp = 0.0f;
    PhysicsVec3 m_spawnPosition;
    bool m_active = false;
    bool m_deflating = false;
    float m_age = 0.0f;
    float m_inflationTime = 0.0f;
    float m_inflation = 0.0f;
    float m_liftGain = kLiftGain;
    float m_anchorTargetHeight = 0.0f;
    int32_t m_siblingCount = 0;
    float m_maxInflationTime = 1.0f;
    TavStringT m_ringName;
    int32_t m_kind = -1;
    int32_t m_colourIndex = -1;
    int32_t m_renderState = 0;
    float m_baseRadius = 0.0f;
    bool m_inList = false;
    int32_t m_tieSounds = 0;
    PhysicsVec3 m_stringEnd;
};
