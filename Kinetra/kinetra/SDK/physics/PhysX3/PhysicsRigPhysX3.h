#pragma once

// KR::PhysicsRigPhysX3: what every physics rig on the physics kit shares,
// beneath the concrete articulation rig: the kit-specific fields and common
// set-up, the rig ID (filter word 2 of all the rig's shapes), the map of
// temporary D6 joints, the contact offset growth of a part's shapes, the
// kit materials from the definition's material records, and the base part
// and joint classes.

#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/HashMap.h"
#include "QMP/OffsetPtr.h"

#include <cstddef>
#include <cstdint>

namespace platform::physics {
class D6Joint;
class Material;
class Physics;
class RigidActor;
} // namespace platform::physics

namespace KR {

// The rest of a material record.
struct PhysicsRigMaterialExtra
{
    float m_dynamicFriction;
    uint32_t m_frictionCombineMode;    // 0 average, 1 min, 2 multiply, 3 max
    uint32_t m_restitutionCombineMode; // as above
    uint32_t m_disableStrongFriction;  // non-zero: set
};
static_assert(sizeof(PhysicsRigMaterialExtra) == 16);

// A material record of the physics rig definition (12 bytes, in the asset).
struct PhysicsRigMaterialRecord
{
    float m_staticFriction;
    float m_restitution;
    QMP::OffsetPtr<PhysicsRigMaterialExtra> m_extra; // may be absent
};
static_assert(sizeof(PhysicsRigMaterialRecord) == PhysicsRigDef::kMaterialRecordSize);

// The shape lists of a part record, by list index.
inline constexpr uint32_t kPartShapeListSpheres = 0;
inline constexpr uint32_t kPartShapeListBoxes = 1;
inline constexpr uint32_t kPartShapeListCapsules = 2;

// A shape record's {rest offset, contact offset} pair (0, 0 when absent).
float getShapeRecordRestOffset(const PhysicsRigShapeRecord& shape);
float getShapeRecordContactOffset(const PhysicsRigShapeRecord& shape);

class PhysicsRigPhysX3 : public PhysicsRig
{
public:
    using JointMap = QMP::hash_map<platform::physics::D6Joint*, bool>;
    static constexpr uint32_t kMaxCollisionSets = 32;
    static constexpr uint32_t kMaxShapesPerPart = 16;

    // The base of the kit's parts. The concrete part fills in the actor (the
    // simulated body), the record and the rig at build.
    class PartPhysX3 : public PhysicsRig::Part
    {
    public:
        virtual bool isKinematic() const = 0;
        // The last drive errors while the part is driven (bit 0 of the
        // driven flag) and simulated; 0 otherwise.
        virtual float getLinearDriveError() const;
        virtual float getAngularDriveError() const;
        // The base part takes no extra mass.
        virtual void setExtraMass(float mass, const QMP::Vector3& com);
        virtual float getAugmentedMass() const { return getMass(); }
        virtual QMP::Vector3 getAugmentedCOMPosition() const { return getCOMPosition(); }
        // From the bounds of the actor's shapes at the part's transform; a
        // part without an actor or shapes is measured at its centre.
        float getLowestHeight(const QMP::Vector3& up) const override;

        PhysicsRigPhysX3* m_rig = nullptr;
        int32_t m_parentIndex = -1;
        void* m_userData = nullptr;
        platform::physics::RigidActor* m_actor = nullptr;
        const PhysicsRigPartRecord* m_record = nullptr;
        float m_extraContactOffset = 0.0f; // growth applied to the shapes' contact offsets
        float m_linearDriveError = 0.0f;
        float m_angularDriveError = 0.0f;
        uint8_t m_driven = 0; // bit 0
    };

    // The base of the kit's joints: limits from the record (the clamp, the
    // widening and the reset come from the rig joint); writing them to the
    // kit is the concrete joint's.
    class JointPhysX3 : public PhysicsRig::Joint
    {
    public:
        explicit JointPhysX3(const PhysicsRigJointRecord* def) : Joint(def) {}
    };

    // The joint map starts with 11 slots and 8 insertions.
    PhysicsRigPhysX3();
    ~PhysicsRigPhysX3() override;

    // Common set-up: kind, the next rig ID, owner client and behaviour bits,
    // identity rig transform, no separation requests.
    void initPhysX3(uint32_t kind, uint8_t ownerClient, uint32_t clientBehaviourBits);
    int32_t getRigID() const override { return static_cast<int32_t>(m_rigID); }
    uint8_t getOwnerClient() const { return m_ownerClient; }
    uint32_t getClientBehaviourBits() const { return m_clientBehaviourBits; }
    uint32_t getKind() const { return m_kind; }
    // For tests: the next rig set up gets ID `next`.
    static void resetRigIDs(uint32_t next = 1);

    // Collision sets to activate for one frame: at most the first 32 are kept
    // (a negative count keeps none).
    void setCollisionSetList(const int32_t* sets, int32_t count);
    uint32_t getCollisionSetCount() const { return m_numCollisionSets; }
    const int32_t* getCollisionSetList() const { return m_collisionSets; }
    void clearCollisionSetList() { m_numCollisionSets = 0; }

    // Contact offset growth: grows the part's shapes' offsets to record + x,
    // never shrinks them within a step, and x = 0 restores the record values.
    // Shapes (at most 16, in the actor's order) take the record offsets of
    // the part's boxes, then capsules, then spheres. A non-finite x is
    // ignored.
    void setPartShapeValue(PartPhysX3* part, float x);

    // Marks the joint as wanted, inserting it when new; the mark, or null
    // (logged) when the map refuses it.
    bool* addJointToMap(platform::physics::D6Joint* joint);
    void removeJointFromMap(platform::physics::D6Joint* joint);
    // Releases and forgets every joint not marked since the last sweep, then
    // clears every mark.
    void sweepJointMap();
    const JointMap& getJointMap() const { return m_jointMap; }

    // A kit material from a definition record: friction, restitution, both
    // combine modes and the strong-friction flag. Null when the kit refuses
    // the coefficients; an unknown combine mode is logged and left average.
    static platform::physics::Material* createMaterial(platform::physics::Physics& physics,
                                                       const PhysicsRigMaterialRecord& record);
    platform::physics::Material* getMaterial(uint32_t index) const
    {
        return m_materials && index < getNumMaterials() ? m_materials[index] : nullptr;
    }
    uint32_t getFilterWord0() const { return m_filterWord0; }
    uint32_t getFilterWord1() const { return m_filterWord1; }
    // The part indices the behaviour body names this step, replacing the
    // previous list: at most the first 32 are kept (a negative count or a
    // null list keeps none).
    static constexpr uint32_t kMaxPartIndexList = 32;
    void setPartIndexList(const int32_t* parts, int32_t count);
    uint32_t getPartIndexCount() const { return m_numPartIndices; }
    const int32_t* getPartIndexList() const { return m_partIndices; }

protected:
    uint8_t m_ownerClient = 0;
    uint32_t m_clientBehaviourBits = 0;
    int32_t m_maxRequestedProjectionIterations = 0;
    float m_minRequestedSeparationTolerance = 0.0f;
    uint32_t m_kind = 0;
    uint32_t m_rigID = 0;
    JointMap m_jointMap;
    platform::physics::Material** m_materials = nullptr; // one per material record
    uint32_t m_filterWord0 = 0;
    uint32_t m_filterWord1 = 0;
    int32_t m_collisionSets[kMaxCollisionSets] = {};
    uint32_t m_numCollisionSets = 0;
    int32_t m_partIndices[kMaxPartIndexList] = {};
    uint32_t m_numPartIndices = 0;
};

// The locate step of physics rig definitions for the kit: the definition's
// own locate, then a check that every material's extra record and every
// shape's offset pair lies whole inside the asset (a refused asset is
// dislocated back to its stored bytes). False when refused.
bool locatePhysicsRigDefPhysX3(PhysicsRigDef* def, uint32_t size);

} // namespace KR
