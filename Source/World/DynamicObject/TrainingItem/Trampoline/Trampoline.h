#pragma once

// The trampoline: a free-standing body (frame and mat) on which the
// character and loose objects bounce. Every world step it sweeps the volume
// just above its mat, keeps up to 32 touching bodies, pushes each up along
// the mat's normal with an acceleration that grows with the speed it landed
// at (giving a rising body back no more than half of what it took from its
// fall), sags its mat under the touch and rings afterwards, plays "Bounce" when
// a body that fell onto it rises again, and posts game event 78 for every
// push. A character landing hard is thrown as a whole. Tipped over near the
// ground it rights itself. Its mat is drawn through a network of its own
// (TrampolineCharacter), whose mat joints it poses every step. Made by the
// object factory for the FactoryType "Trampoline". The class also owns the
// trampoline data file.

#include "TrainingItem.h"
#include "PhysicsValues.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TavJSONValue;
namespace platform::physics {
class RigidActor;
class RigidDynamic;
class Shape;
} // namespace platform::physics
class TrampolineCharacter;

class Trampoline final : public TrainingItem {
public:
    static constexpr const char* kDataPath = "Media/GlobalData/TrampolineData.json";
    static constexpr int32_t kMaxContacts = 32;
    static constexpr int32_t kMatJointCount = 17;
    static constexpr int32_t kMaxSweepHits = 128;
    static constexpr int32_t kMaxCharacterLinks = 64;
    static constexpr int32_t kEventBounced = 78; // the body's actor, the trampoline
    // The swept volume above the mat, in the trampoline's frame.
    static constexpr float kSweepHalfExtents[3] = {0.85f, 0.075f, 0.85f};
    static constexpr float kSweepHeight = 0.21348f;
    static constexpr float kSweepDistance = 0.3f;
    // The push: from kRestPush (landed at rest) to kHardPush (landed at
    // kHardLanding m/s or faster), m/s², times the proximity.
    static constexpr float kRestPush = 8.0f;
    static constexpr float kHardPush = 100.0f;
    static constexpr float kHardLanding = 3.0f;
    static constexpr float kHardLandingEnd = 6.0f;
    static constexpr float kMaxSag = 0.15f;
    static constexpr float kMatRestHeight = 0.4f;
    // The righting gain grows while the trampoline turns slowly; capped so
    // the righting spin stays bounded.
    static constexpr float kMaxRightingGain = 3.0f;
    // Word 3 of the mat's shapes on top of the training-item group.
    static constexpr uint32_t kMatGroup = 0x1300000;
    // The share of what the bed took from a landing body that it gives back
    // as the body rises again: a bed loses energy on every bounce, so a body
    // that nothing but the bed moves bounces lower each time and comes to
    // rest on it.
    static constexpr float kBedReturn = 0.5f;

    // The work the bed did on one landing body since it landed: what it
    // took while slowing the body's fall and what it gave back (J). The
    // landing's share of the push over the rest push is cut back once what
    // it gave reaches kBedReturn of what it took.
    struct Rebound {
        float taken = 0.0f;
        float given = 0.0f;
        void Restart() { taken = given = 0.0f; }
        void Account(float work);
        // The share (0 to 1) of the landing's part of this step's push for
        // the work the rest push and the landing's part would do on the way
        // up (J; 0 for a body on its way down).
        float LandingShare(float restWork, float landingWork) const;
    };
    // One body touching the mat.
    struct Contact {
        platform::physics::RigidActor* actor = nullptr;
        float impactSum[4] = {}; // proximity-weighted impact points, the proximities in [3]
        float peakProximity = 0.0f;
        float landingSpeed = 0.0f;
        bool falling = false;
        // The push of the step `pushedStep` and where the body's mass centre
        // was as it was given, for the work it did.
        PhysicsVec3 push;
        PhysicsVec3 pushedAt;
        int32_t pushedStep = -1;
        Rebound rebound;
    };
    struct MatJoint {
        int32_t jointIndex = 0;
        float planeX = 0.0f;
        float planeZ = 0.0f;
        float amplitude = 0.0f;
        float displacement = 0.0f;
    };

    // The trampoline data file's tables.
    struct GetOnEntry {
        std::string name;
        int32_t networkIndex = 0;
        float distance = 0.0f;
        std::string unlockableItemName;
    };
    struct MoveEntry {
        std::string name;
        int32_t networkIndex = 0;
        std::string unlockableItemName;
    };
    struct VariantEntry {
        int32_t index = 0;
        std::string spec;
        std::string unlockableItemName;
    };
    struct TrampolineData {
        std::string getOnsUnlockableGroupName;
        std::vector<GetOnEntry> getOns;
        std::string movesUnlockableGroupName;
        std::vector<MoveEntry> moves;
        std::vector<VariantEntry> variants;
    };

    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform,
                                 TrainingItemWorld& world);

    Trampoline(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world);
    ~Trampoline() override;

    // The main actor's position (w 0), not the centre of the bounds.
    QMP::Vector3 GetPosition() const override;
    void Update(float dt) override;
    int32_t Destroy(int32_t broadcast) override;
    void ApplyCollisionGroup() override;
    bool OverrideHint(HintSpec& spec, bool loaded) const override;

    // Starts a mat oscillation of `strength` (0 to 1) and `period` seconds at
    // a point of the trampoline's frame (its y ignored).
    void BeginBounce(float strength, float period, const PhysicsVec3& localPoint);
    // Bit 0x10 of word 1 (the character's body parts) on the mat and on the
    // frame, bit 0x08 on every shape: set when the flag is 0. `normal` 1
    // lets the character's radar track the trampoline, otherwise it ignores
    // it; the radar hears only changes.
    void SetCollisionMode(int32_t frame, int32_t mat, int32_t normal, int32_t shared);
    // The drag's target velocity, reached by a velocity change.
    void OnDrag(const PhysicsVec3& velocity);
    void CaptureRestPosition();
    PhysicsVec3 ToLocalPosition(const PhysicsVec3& worldPoint) const;
    platform::physics::RigidDynamic* GetMainActor() const;
    // The righting step (part of Update).
    void UpdateSelfRighting();
    // The mat joints from the mat rig's bind-pose translations (in rig
    // order, the joint index each one's position): those with a first
    // component strictly between 0.39 and 0.41, the first 17.
    void FindJoints(std::span<const PhysicsVec3> boneTranslations);

    // The mat's network character; null when the trampoline network did not
    // load. Owned.
    TrampolineCharacter* GetCharacter() const { return m_character; }
    std::span<const Contact> GetContacts() const { return {m_contacts, static_cast<size_t>(m_contactCount)}; }
    std::span<const MatJoint> GetMatJoints() const { return {m_matJoints, static_cast<size_t>(m_matJointCount)}; }
    float GetInnerRadius() const { return m_innerRadius; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetBounceHeight() const { return m_bounceHeight; }
    float GetRightingGain() const { return m_rightingGain; }
    float GetLastBounceVolume() const { return m_lastBounceVolume; }
    int32_t GetBounceSounds() const { return m_bounceSounds; }
    float GetCharacterLandingSpeed() const { return m_characterLandingSpeed; }
    platform::physics::Shape* GetMatShape() const { return m_matShape; }
    const PhysicsVec3& GetRestPosition() const { return m_restPosition; }

    // The push for a landing speed and proximity (m/s²).
    static float PushMagnitude(float landingSpeed);
    // The share of a hard landing's push the rest of the character gets.
    static float HardLandingShare(float landingSpeed);

    // The trampoline data. A missing file or array leaves its table empty,
    // with a message.
    static void LoadTrampolineData();
    static void LoadTrampolineData(const char* path);
    static void LoadTrampolineDocument(const TavJSONValue* root, const char* path);
    static void UnloadTrampolineData();
    static TrampolineData& GetData();
    static const char* GetMovesUnlockableGroupName();
    static bool IsTrampolineObject(const DynamicObject* object);

    // For callers that hold any object: the world bounds of its main actor
    // (false without a body), the bouncy radius (a trampoline's InnerRadius,
    // else the default), whether an interaction holds it (as its world
    // answers; false for anything but a trampoline), its velocity.
    static bool GetMainActorBounds(const DynamicObject* object, float outMin[3], float outMax[3]);
    static float GetBedRadius(const DynamicObject* object);
    static bool IsHeldByPlayer(const DynamicObject* object);
    static void GetLinearVelocity(const DynamicObject* object, float outVelocity[3]);

private:
    // A link of the character pushed in the step `m_pushedLinksStep`: its
    // push (all the pushes it got that step), mass and mass centre then.
    struct PushedLink {
        platform::physics::RigidActor* link = nullptr;
        PhysicsVec3 push;
        PhysicsVec3 at;
        float mass = 0.0f;
    };

    void Sweep(float dt);
    void BounceContacts(float dt);
    // The work last step's pushes did on those of `links` that got one (J).
    float PushedLinksWork(platform::physics::RigidActor* const* links, uint32_t count) const;
    void RecordLinkPush(platform::physics::RigidActor* link, const PhysicsVec3& push);
    void PlayBounce(float landingSpeed);
    // Writes every mat joint's position (its sag over the rest height) into
    // the network's output.
    void PoseMat();

    int32_t m_contactCount = 0;
    Contact m_contacts[kMaxContacts];
    float m_bouncePeriod = 1.0f;
    float m_bounceTime = 0.0f;
    MatJoint m_matJoints[kMatJointCount];
    int32_t m_matJointCount = 0;
    TrampolineCharacter* m_character = nullptr;
    bool m_networkPrimed = false;
    PhysicsVec3 m_restPosition;
    bool m_modeNormal = false;
    bool m_modeOther = false;
    platform::physics::Shape* m_matShape = nullptr;
    bool m_characterOnMat = false;
    float m_characterLandingSpeed = 0.0f;
    bool m_characterFalling = false;
    Rebound m_characterRebound;
    PushedLink m_pushedLinks[kMaxCharacterLinks];
    int32_t m_pushedLinkCount = 0;
    int32_t m_pushedLinksStep = -1;
    // Counts the steps, for the pushes' work from one step to the next.
    int32_t m_step = 0;
    bool m_listed = false;
    float m_bounceHeight = 0.0f;
    float m_bounceNoise = 0.0f;
    float m_innerRadius = 0.75f;
    float m_outerRadius = 1.0f;
    float m_rightingGain = 1.0f;
    float m_lastBounceVolume = 0.0f;
    int32_t m_bounceSounds = 0;
};
