#pragma once

// SR::Body: the behaviour runtime's view of one character's physics rig: its
// limbs (from the body definition), per-joint control arrays, mass, centre of
// mass, scale factors, feature and debug-draw bits, and one contact record
// per rig part.
//
// Scales relate the character to the reference character the behaviour
// tunings were made for (extent 2.0137229 m, mass 75.924644 kg, g 9.8):
// speeds scale by L/T, impulses by L M / T, accelerations by L/T^2.

#include "SR/ContactFeedback.h"
#include "SR/GravityCompensation.h"

#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {
class InstanceDebugInterface;
class PhysicsScene;
struct AnimToPhysicsMap;
struct PhysicsRigDef;
} // namespace KR

namespace SR {

struct BodyDef;
class Limb;

class Body
{
public:
    static constexpr uint32_t kMaxJoints = 64;
    static constexpr float kReferenceExtent = 2.0137229f;
    static constexpr float kReferenceMass = 75.924644f;
    static constexpr float kReferenceTimeScale = 0.45330116f;

    // Feature bits (feature k is bit 31 - k of the word).
    enum Feature : uint32_t
    {
        kFeatureGravityCompensation = 0,
        kFeatureSoftLimits = 1,
        kFeatureCoupledLimits = 2,
        kFeatureHardLimits = 3,
    };

    struct Scales
    {
        float timeScale = 1.0f;
        float lengthScale = 1.0f;
        float massScale = 1.0f;
    };
    // False for a rig that would give zero or non-finite scales: an extent or
    // mass that is not positive. A gravity of length 0 gives timeScale 1.
    static bool computeScales(const QMP::Vector3& extent, float mass, const QMP::Vector3& gravity, Scales& out);

    // Builds the body over the rig for the anim set: checks every rig part
    // and joint index of the definition against the rig, refuses a rig of
    // more than 64 joints, a rig whose bind-pose extent or mass is zero and a
    // limb whose parts have no mass; sets the rig's owner to the body and
    // registers the contact feedback with the rig's scene. Null (logged,
    // nothing kept) on refusal. Undone by destroy.
    static Body* create(const BodyDef& def, KR::PhysicsRig& rig, uint32_t animSetIndex);
    // Accepts null.
    static void destroy(Body* body);

    // One joint's working record of the joint-limit pass: rotations and
    // targets as twist-swing vectors (SR/TwistSwing.h), the soft-limit bounds
    // after relaxation, and the drive it accumulates.
    struct PerLinkData
    {
        QMP::Vector3 rotation;
        float swing1Limit = 0.0f;
        float swing2Limit = 0.0f;
        float twistLow = 0.0f;
        float twistHigh = 0.0f;
        QMP::Vector3 target;
        QMP::Vector3 centre;
        float stiffness = 0.0f; // also the total weight of the target's weighted average
        float damping = 0.0f;
        float softLimitStiffness = 0.0f;
        bool modified = false;
    };

    // Refreshes every limb from the rig and clears the per-step flags; does
    // nothing when dt is 0.
    void postStep(float dt);
    // The body's control step before the physics step: each enabled limb's
    // control (IK, drives, end constraint), gravity compensation, the
    // joint-limit pass and the rig's part list, by the feature bits. A dt of
    // 0 does none of that; every part's contact record is cleared either way
    // so that the next step starts from fresh contacts.
    void prePhysicsStep(float dt, KR::InstanceDebugInterface* debugInterface);
    // Coupled limits, then soft limits, merged into one drive target,
    // stiffness and damping per joint; joints that no limit changed keep
    // their drive. Allocates nothing.
    void applyJointLimits();
    // Fills `io` for rig joint j; its four bounds must already hold the
    // definition's bounds (or zeros).
    void initPerLinkData(int32_t j, PerLinkData& io) const;
    // Pulls the record's target into its swing ellipse and twist range; a
    // rotation inside them contributes nothing.
    static void applySoftLimit(PerLinkData& io, bool limitSwing, bool limitTwist);
    void calculateCentreOfMass();
    // Joint and limb output flags from the per-channel mask.
    void setOutputFlags(const uint8_t* mask, const KR::PhysicsRigDef& rigDef, const KR::AnimToPhysicsMap& map);
    void resetLimbControls();

    uint32_t getNumLimbs() const { return m_numLimbs; }
    // Null for an index outside the body.
    Limb* getLimb(int32_t i) const;
    int32_t getDefinitionLimbIndex() const;
    void setUserData(ContactListener* listener);
    ContactListener* getUserData() const { return m_userData; }
    QMP::Vector3 getEffectiveGravity() const;
    // Null for an index outside the rig (negative included) or a part without actor.
    platform::physics::RigidActor* getPhysicsRigPartActor(int32_t i) const;
    // Answer the limb's type (4 and outputs -1 when no limb part matches; 4
    // at once for a null actor).
    int32_t getLimbAndPartForActor(const platform::physics::Actor* actor, int32_t& outLimb, int32_t& outPart) const;
    // The same search for the actor of a shape that a contact or query names
    // (the game's hit classification): the limb's type, or 4 with both
    // outputs -1 when no part of this body owns the actor.
    int32_t getLimbAndPartForShape(const platform::physics::Actor* actor, int32_t& outLimb, int32_t& outPart) const;
    int32_t getLimbAndPartForKinematicActor(const platform::physics::Actor* actor, int32_t& outLimb,
                                            int32_t& outPart) const;
    platform::physics::RigidActor* getActorForLimbPart(int32_t limb, int32_t part) const;

    // The contact record of a rig part; null for a part not of this rig.
    PartContactInfo* getPartContactInfo(const KR::PhysicsRig::Part* part) const;
    PartContactInfo* getPartContactInfo(uint32_t partIndex) const;
    void clearPartContacts();

    bool getFeature(uint32_t feature) const { return (m_featureFlags >> (31 - feature)) & 1u; }
    const Scales& getScales() const { return m_scales; }
    float getTimeScale() const { return m_scales.timeScale; }
    float getLengthScale() const { return m_scales.lengthScale; }
    float getMassScale() const { return m_scales.massScale; }
    KR::PhysicsRig* getPhysicsRig() const { return m_physicsRig; }
    const BodyDef* getDefinition() const { return m_definition; }
    GravityCompensation* getGravityCompensation() { return &m_gravityCompensation; }
    QMP::Vector3 getSceneGravity() const;

    // The one actor the scene probes never list for this character (say,
    // an object it carries as part of itself); null, the default, for none.
    // Only ever compared with the actors the probes find, never used, so it
    // may outlive its actor; whoever sets it clears it when the actor goes,
    // lest a new actor at the same address be passed over.
    void setProbeExcludedActor(const platform::physics::RigidActor* actor) { m_probeExcludedActor = actor; }
    const platform::physics::RigidActor* getProbeExcludedActor() const { return m_probeExcludedActor; }

    uint8_t m_jointOutputFlags[kMaxJoints];
    QMP::Vector3 m_extraAcceleration;
    QMP::Vector3 m_centreOfMass;
    bool m_holdAgainstGravity = false;
    bool m_anyLimbInContact = false;
    float m_sizeMeasure = 0.0f;
    float m_mass = 0.0f;
    uint32_t m_furtherWord = 0;
    float m_softLimitStiffnessScale = 0.0f;
    // The stiffest drive the behaviour network may ask of a joint, 1/s;
    // written by the network when it takes the body, 0 before.
    float m_maxStiffness = 0.0f;
    Limb* m_limbs = nullptr;
    uint32_t m_numLimbs = 0;
    ContactListener* m_userData = nullptr;
    const BodyDef* m_definition = nullptr;
    KR::PhysicsScene* m_physicsScene = nullptr;
    GravityCompensation m_gravityCompensation;
    uint32_t m_animSetIndex = 0;
    float m_jointValueA[kMaxJoints];
    float m_jointValueB[kMaxJoints];
    Scales m_scales;
    KR::PhysicsRig* m_physicsRig = nullptr;
    uint32_t m_debugDrawFlags = 0;
    uint32_t m_featureFlags = 0xFFFFFFFFu;
    PartContactInfo* m_partContacts = nullptr; // one per rig part
    uint32_t m_numParts = 0;

private:
    const platform::physics::RigidActor* m_probeExcludedActor = nullptr;

    Body() = default;
    ~Body() = default;
    void release();
};

// A limb's coupled limit: the weighted sum of its joints' rotations along
// per-joint axes may not exceed `limit`; the excess moves every joint's
// drive target back along its axis. Built on the stack for one limb.
struct CoupledLimit
{
    static constexpr uint32_t kMaxJoints = 6;
    QMP::Vector3 axes[kMaxJoints];
    float limit = 0.0f;
    float excess = 0.0f;
    uint32_t count = 0;
    int32_t jointIndices[kMaxJoints] = {};

    // `records` is indexed by rig joint index; `weight` is the stiffness the
    // limit adds to each joint it moves.
    void apply(Body::PerLinkData* records, float weight);
};

} // namespace SR
