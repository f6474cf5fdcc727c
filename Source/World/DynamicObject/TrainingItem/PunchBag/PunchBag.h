#pragma once

// The punch bag: a bag body hanging on a short chain (a D6 joint) from a
// handle body, which the character punches and the player prods, drags and
// lifts with balloons. Made by the object factory for the FactoryType
// "PunchBag". Its update damps the bag's swing while it is handled near the
// character and works out the swing parameters the bag's animation reads;
// its hittable component (PunchBagHittable) predicts the swing for the
// fighting routines. The class also owns the table of strike moves.

#include "PunchBag/PunchBagMove.h"
#include "PhysicsValues.h"
#include "TrainingItem.h"

#include "TavArray.h"
#include "TavString.h"

#include "QMP/Vector3.h"

#include <cstdint>

class PunchBagCharacter;
struct PhysicsActorRecord;
struct PhysicsShapeRecord;
struct TavJSONValue;
namespace platform::physics {
class D6Joint;
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

// The "PUNCHBAG_DATA" section of a punch bag's object spec.
struct PunchBagData {
    TavStringT handleName; // mandatory
    TavStringT bagName;
    TavStringT jointName;
    float chainOffsetHandle[3] = {0.0f, 0.0f, 0.0f};
    float chainOffsetBag[3] = {0.0f, 0.0f, 0.0f};
    // False (with a log) without the section or its "HandleName".
    static bool Load(const TavJSONValue* specRoot, PunchBagData& out);
};

class PunchBag final : public TrainingItem {
public:
    static constexpr const char* kGlobalDataPath = "Media/Objects/Training/PunchBag/GlobalData.json";
    static constexpr const char* kDefaultBagName = "JObject_Bag";
    static constexpr const char* kDefaultJointName = "joint7";
    // The chain's reach: how far the bag may hang below its anchor.
    static constexpr float kChainLimit = 0.42282f;
    static constexpr float kChainLimitContact = 0.1f;
    // The drawn chain's length: anchors closer than this sag.
    static constexpr float kChainLength = 0.35f;
    static constexpr float kRestingSleepThreshold = 0.8f;
    static constexpr float kDraggedSleepThreshold = 0.05f;
    // Let go, the handle is carried back onto the arm: from further than
    // kArmApproach metres, first to that far out in front of the arm's end
    // at the arm's height, turned back as it sits on the arm on the way, then
    // straight in under the arm; from nearer, straight onto it. Each leg
    // starts and ends at rest, eased so that it speeds up at no more than
    // its acceleration (m/s²), and takes at least kShortestHandleLeg
    // seconds. A handle snapped back at the joint's own rate would fling the
    // bag round its chain; one brought in from above or below the arm would
    // catch the bag's top on the arm or its side on the post, and the last
    // leg is gentle enough that the bag hanging below it swings in clear of
    // the post.
    static constexpr float kArmApproach = 0.45f;
    static constexpr float kHandleReturnAcceleration = 4.0f;
    static constexpr float kArmApproachAcceleration = 1.5f;
    static constexpr float kShortestHandleLeg = 0.3f;
    // From the let-go, a spring turns the bag square under the arm (angular
    // acceleration per radian of turn, and per radian a second, whatever the
    // bag weighs), until the handle is back on the arm and the bag hangs
    // square (turned less than kUprightAngle radians, turning slower than
    // kUprightTurnSpeed radians a second) or kLongestUprighting seconds have
    // passed. The chain hangs from a point just above the bag's middle, so
    // its weight alone rights a bag that lies down only feebly, and a bag
    // drawn in under the arm lying or askew wedges against the stand's post.
    // The spring works on the bag alone: a drive in the chain would turn the
    // light handle rather than the heavy bag.
    static constexpr float kUprightStiffness = 40.0f;
    static constexpr float kUprightDamping = 8.0f;
    static constexpr float kUprightAngle = 0.05f;
    static constexpr float kUprightTurnSpeed = 0.3f;
    static constexpr float kLongestUprighting = 8.0f;
    // How long a leg of the return of `distance` metres takes (seconds) at
    // most `acceleration`.
    static float HandleLegDuration(float distance, float acceleration);

    // The factory's maker: null (with a log) when the object spec has no
    // "PUNCHBAG_DATA" with a handle, or its blueprint lacks the handle, the
    // bag or the chain joint; the factory then makes a plain object.
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform,
                                 TrainingItemWorld& world);

    PunchBag(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world);
    ~PunchBag() override;

    void Update(float dt) override;
    void ApplyForceToAllBodies(const float force[3]) override;
    void PlayXpEffects() override;
    void InitialiseHittableObject() override;
    bool OverrideHint(HintSpec& spec, bool loaded) const override;

    // A push's share of the held swing: the larger of the held swing and
    // min(1, |(x, z)| / 1.5).
    void OnForceApplied(const float force[3]);
    // The drag of the bag starts or ends: the authored damping is restored
    // and the bodies may sleep only at a lower energy while dragged. A drag
    // holds the bag by its handle, which leaves the stand's arm while held
    // and is drawn back onto it, in about a second, once let go.
    void BeginDrag();
    void EndDrag();
    // The handle is drawn back onto the arm (a part of EndDrag; alone when a
    // placement takes the drag over).
    void ReturnHandle();
    // The handle, while off the stand's arm or on its way back, is saved on
    // the arm, where a let-go puts it.
    bool GetSavedActorPose(const PhysicsActorRecord& record, float outPose[7]) const override;
    // The handle is on its way back to the arm.
    bool IsHandleReturning() const { return m_returnDuration > 0.0f; }
    // The spring is turning the bag square under the arm.
    bool IsBagUprighting() const { return m_uprighting; }
    // How far (radians) the bag is turned from hanging square under the
    // handle on the arm; 0 for a bag without a stand.
    float GetTurnFromSquare() const;

    // The bag body; null when the bag is not a rigid dynamic.
    platform::physics::RigidDynamic* GetBagActor() const { return m_bagBody; }
    platform::physics::RigidDynamic* GetHandleActor() const { return m_handleBody; }
    PhysicsActorRecord* GetHandleRecord() const { return m_handleRecord; }
    PhysicsShapeRecord* GetBagShape() const;
    platform::physics::D6Joint* GetChainJoint() const;
    // World positions, w 1: the bag's first shape, and the chain's anchor on
    // the handle (the swing's pivot).
    QMP::Vector3 GetBagPosition() const;
    QMP::Vector3 GetHangingPoint() const;
    // w 0 (bag) and w 1 (handle), as the prediction reads them.
    QMP::Vector3 GetBagVelocity() const;
    QMP::Vector3 GetHandleVelocity() const;
    // The chain drawn from the handle's anchor (upper) through a middle point
    // to the bag's anchor (lower); a slack chain sags. False without the joint.
    bool GetChainCurve(PhysicsVec3& outUpper, PhysicsVec3& outMiddle,
                       PhysicsVec3& outLower) const;
    // The middle point of a chain of kChainLength between two anchors.
    static PhysicsVec3 ChainMiddle(const PhysicsVec3& upper,
                                               const PhysicsVec3& lower);

    // The swing animation's control parameters ("swingAngle" in degrees,
    // "swingAmount" 0 to 1) and the held swing behind the amount.
    float GetSwingAngle() const { return m_swingAngle; }
    float GetSwingAmount() const { return m_swingAmount; }
    float GetSwingHold() const { return m_swingHold; }
    float GetVelocityScale() const { return m_velocityScale; }
    // The bag's animation character (the Sandbag network); null when that
    // network did not load. Owned.
    PunchBagCharacter* GetCharacter() const { return m_character; }
    // The character has been updated at least once.
    bool IsCharacterPosed() const { return m_characterPosed; }
    const PunchBagData& GetData() const { return m_data; }
    // The damping target for a bag moving at `speed` with the character
    // `characterDistanceSquared` (m²) from the hanging point, while handled.
    static float DampingTarget(float speed, float characterDistanceSquared);
    // The swing parameters from the bag's velocity in its own frame, handed
    // to the character's network.
    void UpdateSwingAnimation();

    // The strike moves and the punch-bag table. A missing or unreadable file
    // (or a missing array) leaves its table empty, with a message.
    static void LoadGlobalData();
    static void LoadGlobalData(const char* path);
    // The same from a parsed document (null: empty tables); `path` names it
    // in messages.
    static void LoadGlobalDocument(const TavJSONValue* root, const char* path);
    static void UnloadGlobalData();
    // Changes at every load and unload of the tables: what a caller keeps of
    // their records (the moves' names) is stale once it has changed, even
    // where the records sit at the same addresses.
    static uint32_t GetTableGeneration();
    static uint32_t GetMoveCount();
    static PunchBagMove* GetMove(uint32_t index);
    static uint32_t GetPunchBagEntryCount();
    static const PunchBagTableEntry* GetPunchBagEntry(uint32_t index);
    static const char* GetMovesUnlockableGroupName();

    // For callers that hold any object: the bag's hanging point of a punch
    // bag, else the object's root position (w 1); and its bag actor, else its
    // root actor (the identity contacts name it by).
    static void GetBagTarget(float outPoint[4], const DynamicObject* object);
    static const void* GetBagActor(const DynamicObject* object);

private:
    bool BindBodies();
    // The mount's frame on the stand `elapsed` seconds into the handle's
    // return.
    void PlaceMountFrame(float elapsed);
    // The world pose of the stand the mount holds the handle to (the
    // identity without a mount or a stand).
    PhysicsTransform StandPose() const;
    // The bag's world orientation hanging square under the handle on the arm.
    bool GetSquareTurn(PhysicsQuat& out) const;
    void UprightStep(float dt);

    PunchBagData m_data;
    float m_savedAngularDamping = 0.0f;
    float m_savedLinearDamping = 0.0f;
    float m_swingHold = 0.0f;
    float m_swingAngle = 0.0f;
    float m_swingAmount = 0.0f;
    float m_velocityScale = 1.0f;
    PunchBagCharacter* m_character = nullptr;
    bool m_characterPosed = false;
    // False on a low-end device: the swing is not animated there.
    bool m_animateEveryFrame = true;
    PhysicsActorRecord* m_handleRecord = nullptr;
    platform::physics::RigidDynamic* m_handleBody = nullptr;
    // The joint that holds the handle on the stand's arm (none on a bag
    // without a stand).
    platform::physics::D6Joint* m_mount = nullptr;
    // The mount's frame on the stand as its blueprint made it (the handle on
    // the arm), the index of the stand's side, and while the handle returns
    // the frame it set out from, the time since and the time it takes.
    PhysicsTransform m_armFrame;
    uint32_t m_standSide = 0;
    PhysicsTransform m_returnFrom;
    // Out from the arm, level, away from the stand's middle (on the stand);
    // zero when the stand has no side to come in from.
    PhysicsVec3 m_armOutward;
    PhysicsVec3 m_approach;
    float m_returnElapsed = 0.0f;
    float m_firstLeg = 0.0f;
    float m_returnDuration = 0.0f;
    bool m_uprighting = false;
    float m_uprightingTime = 0.0f;
    // Where the handle rested on the arm, from the stand, when a drag last
    // took it off (it hangs a little below the mount's own frame under the
    // bag's weight).
    PhysicsTransform m_handleOnArm;
    bool m_handleOnArmKnown = false;
    platform::physics::RigidDynamic* m_bagBody = nullptr;
};
