/*
 * Answers what the object routines ask about the character and the objects around it, and carries
 * out what they order, such as pushes, hand joints and markers. Calls look the character up
 * afresh, and object pointers are generally checked for life first, so a vanished one gives a
 * neutral answer or no action. Control also runs the other way: the physics contact modifier calls
 * in during the physics step, and the contact is handed to the running object-interaction routine.
 * Hand joints are recorded both here and on the character, and the two records are changed
 * together. Installation must supply the routine worlds before a gesture can be resolved.
 */
#include "GameObjectRoutineWorld.h"

#include "Environment/Hotspots/Hotspot.h"

#include "GameTumboWiring.h"
#include "GameRoutineWorlds.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "Balloon/Balloon.h"
#include "BodyMotion.h"
#include "BodyMotionMath.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboCustomBehaviour.h"
#include "Character/Tumbo/TumboHandHolds.h"
#include "Character/Tumbo/TumboQueries.h"
#include "Character/Tumbo/TumboRadar.h"
#include "CharacterNavigator.h"
#include "Customisation.h"
#include "DynamicObject/Decor/Decor.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/GrabbableObject.h"
#include "DynamicObject/TrainingItem/Climbing/ClimbingObject.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ExtendedTouchEvent.h"
#include "Interactions/InteractionCamera.h"
#include "Minigames/MinigameZone.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"
#include "ObjectRoutineWorld.h"
#include "Routines/Routine_ObjectInteract.h"
#include "ShapeFilters.h"
#include "SubScreenInventory.h"
#include "TavDebug.h"
#include "TavString.h"
#include "TumboNetworkCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pp = platform::physics;

namespace {

// Callers here pass w as 1 for points and 0 for directions, sizes and extents.
QMP::Vector3 ToVector(const pp::Vec3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

// Joints without a case of their own fall to the hip, so a joint added to the enum reads the hip
// until it gets a case here.
int32_t TrackerOf(ObjectRoutineWorld::Joint joint)
{
    switch (joint) {
    case ObjectRoutineWorld::kHeadTop:
        return Tumbo::kTrackerHeadTop;
    case ObjectRoutineWorld::kLeftAnkle:
        return Tumbo::kTrackerLeftAnkle;
    default:
        return Tumbo::kTrackerHip;
    }
}

// The rig's part of a limb for the routines' part index (the limb's end
// is ObjectRoutineWorld::kLimbEnd, whatever number of parts the rig gives
// it), and back; -1 for a limb or part the body lacks.
int32_t RigPart(const Tumbo& tumbo, int32_t limb, int32_t part)
{
    // With 4 parts, kLimbEnd becomes 3, any other index from 0 to 2 passes unchanged, and any
    // other index from 3 up gives -1. The end can thus be named only by kLimbEnd, which keeps the
    // routines independent of the rig's part count.
    const int32_t count = TumboQueries::LimbPartCount(tumbo, limb);
    if (count <= 0 || part < 0)
        return -1;
    const int32_t end = count - 1;
    if (part == ObjectRoutineWorld::kLimbEnd)
        return end;
    return part < end ? part : -1;
}

int32_t RoutinePart(const Tumbo& tumbo, int32_t limb, int32_t part)
{
    // The inverse of RigPart: with 4 parts, rig part 3 becomes kLimbEnd and part 1 stays 1. An
    // index beyond the count is not refused here, so it must come from the rig itself.
    const int32_t count = TumboQueries::LimbPartCount(tumbo, limb);
    if (count < 0 || part < 0)
        return -1;
    return part == count - 1 ? ObjectRoutineWorld::kLimbEnd : part;
}

// A live object only: the routines may hold a pointer the world let go.
DynamicObject* Live(const DynamicObject* object)
{
    // Existence is asked before any member is read. The result is writable even from a const
    // pointer, so queries and changes can share this one check.
    return object && DynamicObject::Exists(object) ? const_cast<DynamicObject*>(object) : nullptr;
}

// The object's root actor when it is a dynamic body; null otherwise.
pp::RigidActor* DynamicRoot(const DynamicObject* object)
{
    DynamicObject* live = Live(object);
    PhysicsEntity* physics = live ? live->GetPhysics() : nullptr;
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    return BodyMotion::IsDynamic(root) ? root : nullptr;
}

PhysicsShapeRecord* GrabShape(const DynamicObject* object, int32_t index)
{
    DynamicObject* live = Live(object);
    GrabbableObject* grabbable = live ? live->GetGrabbableObject() : nullptr;
    // A negative index is refused before the cast, which would turn -1 into 4294967295.
    return grabbable && index >= 0 ? grabbable->GetGrabPoint(static_cast<uint32_t>(index)) : nullptr;
}

pp::RigidActor* ShapeActor(const PhysicsShapeRecord* record)
{
    // A non-null actor proves that the record and its shape are non-null too. GetGrabPoint,
    // GetHoldEdge and CreateHandJoint rely on this when they read record->shape after testing only
    // the actor.
    return record && record->shape ? ShapeFilters::ActorOf(*record->shape) : nullptr;
}

class ProgramObjectWorld final : public ObjectRoutineWorld, public PhysicsContactInteraction, public CompositionPart {
public:
    ~ProgramObjectWorld() override
    {
        // Cleared only while it still points here, so that destroying this part does not
        // disconnect another one that has since been installed.
        if (GetPhysicsContactModifier().interaction == this)
            GetPhysicsContactModifier().interaction = nullptr;
    }
    int32_t InteractionContact(const pp::Shape& marked, const pp::Shape& other, const pp::Vec3& position) override;
    // Must be called before a gesture is looked up, because PickObject and RaycastFromScreen
    // dereference the pointer without a test.
    void SetRoutineWorlds(CompositionPart& worlds) { m_routineWorlds = &worlds; }
    DynamicObject* GetStandingObject() const override
    {
        // Goes from the shape underfoot to its actor and on to the entity that owns it. Ground
        // that belongs to no entity, or to an entity of another kind, gives null, the same as
        // having no ground at all.
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const pp::Shape* shape = tumbo ? tumbo->GetGroundShape() : nullptr;
        Entity* owner = shape ? Entity::FromActor(ShapeFilters::ActorOf(*shape)) : nullptr;
        return dynamic_cast<DynamicObject*>(owner);
    }
    QMP::Vector3 GetJointPosition(Joint joint) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Without a character the base class supplies the answer, so callers still get a value and
        // need no check of their own.
        return tumbo ? tumbo->GetJointTracker(TrackerOf(joint)).GetPosition()
                     : ObjectRoutineWorld::GetJointPosition(joint);
    }
    QMP::Quat GetJointOrientation(Joint joint) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo ? tumbo->GetJointTracker(TrackerOf(joint)).GetOrientation()
                     : ObjectRoutineWorld::GetJointOrientation(joint);
    }
    void SetParameterVector(const char* name, const QMP::Vector3& value) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SetControlParameterVector3ByName(name, value);
    }
    void SetParameterInt(const char* name, int32_t value) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SetControlParameterIntByName(name, value);
    }
    void ApplyCharacterImpulse(const QMP::Vector3& direction, float magnitude) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->ApplyImpulseToAllParts(direction, magnitude);
    }
    void RequestDrive(uint32_t bit) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->GetDriveStateMachine().Request(bit);
    }
    void SetRadarThresholds(const RadarThresholds& thresholds) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo()) {
            tumbo->GetRadar().SetThresholdA(thresholds.a);
            tumbo->GetRadar().SetThresholdB(thresholds.b);
        }
    }
    void SetRadarMarks(DynamicObject* object, bool tracked, bool ignored) override
    {
        // The marks are set on the object through static radar functions, so this works even while
        // there is no character.
        if (DynamicObject* live = Live(object)) {
            TumboRadar::SetObjectTracked(live, tracked);
            TumboRadar::SetObjectIgnored(live, ignored);
        }
    }
    float GetCachedJointSampleZ(int32_t index) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        const TumboNetworkCache* cache =
            instance ? TumboNetworkCache::FromDefinition(instance->GetDefinition()) : nullptr;
        // Index 0 is refused along with those out of range, so valid samples run from 1 to
        // kSampleCount - 1. The 0.0 returned on refusal cannot be told from a sample whose z is
        // zero.
        if (!cache || index <= 0 || index >= static_cast<int32_t>(TumboNetworkCache::kSampleCount))
            return 0.0f;
        return cache->GetCachedJointPosition(static_cast<uint32_t>(index)).z;
    }
    void SetNavigatorDestination(const QMP::Vector3& position, const QMP::Vector3& facing) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->SetDestination(position, facing);
    }

    bool CastRay(const QMP::Vector3& from, const QMP::Vector3& direction, float length, float* out) const override
    {
        // Written as a negated test so that a NaN length is refused as well as zero and negative
        // ones.
        if (!(length > 0.0f))
            return false;
        return TumboQueries::CastRay(GameTumboWiring::GetTumbo(), from, direction, length, out);
    }

    // The finger of a gesture the running routine is being offered.
    DynamicObject* PickObject(int32_t gesture) const override
    {
        // A gesture that cannot be found picks nothing, so the caller gets null and needs no
        // separate test for a lifted finger.
        const ExtendedTouchEvent* touch = GameRoutineWorlds::FindGesture(*m_routineWorlds, gesture);
        InteractionCamera::ObjectPick pick;
        void* picked = touch ? GameRoutineWorlds::Camera(*m_routineWorlds)
                                   .PickObject(touch->currentPixelPosition.x, touch->currentPixelPosition.y, 0, &pick)
                             : nullptr;
        // The camera returns an untyped pointer, which has to go back to Entity* first. Casting it
        // straight to DynamicObject* would skip the type check and any address adjustment between
        // the two classes.
        return dynamic_cast<DynamicObject*>(static_cast<Entity*>(picked));
    }
    // The ground under the finger (the static world is what the filter lets
    // through).
    bool RaycastFromScreen(int32_t gesture, uint32_t, QMP::Vector3* out) const override
    {
        // The mask argument is unnamed because it is not used. On false, out keeps its old value.
        const ExtendedTouchEvent* touch = GameRoutineWorlds::FindGesture(*m_routineWorlds, gesture);
        Vector4 point;
        if (!touch || !GameRoutineWorlds::Camera(*m_routineWorlds)
                               .RaycastFromScreen(touch->currentPixelPosition.x, touch->currentPixelPosition.y, &point))
            return false;
        *out = QMP::Vector3(point.x, point.y, point.z, 1.0f);
        return true;
    }

    std::string GetSpecificationName(const DynamicObject* object) const override
    {
        const DynamicObject* live = Live(object);
        const char* name = live ? live->GetSpecificationName() : nullptr;
        // The name is copied, so the result stays valid after the object is gone. An empty string
        // stands for a dead object as well as for a missing name.
        return name ? std::string(name) : std::string();
    }
    bool GetSpecificationFlag(const DynamicObject* object, const char* key, bool fallback) const override
    {
        const DynamicObject* live = Live(object);
        const DynamicObjectSpecification* spec = live ? live->GetSpecification() : nullptr;
        // The fallback covers both a missing specification and a key not listed below, so a
        // misspelt key silently returns the fallback. A new flag needs its own comparison here.
        if (!spec)
            return fallback;
        if (std::strcmp(key, "IgnoreJumpingOnThisObject") == 0)
            return spec->ignoreJumpingOnThisObject;
        if (std::strcmp(key, "Hideable") == 0)
            return spec->hideable;
        if (std::strcmp(key, "Climbable") == 0)
            return spec->climbable;
        return fallback;
    }
    bool GetBounds(const DynamicObject* object, Bounds* out) const override
    {
        // False means out was not written, whether the object is dead, has no physics or has no
        // actors.
        const DynamicObject* live = Live(object);
        const PhysicsEntity* physics = live ? live->GetPhysics() : nullptr;
        if (!physics)
            return false;
        pp::Vec3 centre;
        pp::Vec3 size;
        physics->GetWorldBounds(centre, size);
        // No actors: no bounds.
        if (size.x < 0.0f)
            return false;
        out->centre = ToVector(centre, 1.0f);
        out->size = ToVector(size, 0.0f);
        return true;
    }
    void PushObject(DynamicObject* object, const QMP::Vector3& impulse) override
    {
        const float push[3] = {impulse.x, impulse.y, impulse.z};
        BodyMotion::AddForce(DynamicRoot(object), push, BodyMotion::Push::Impulse);
    }
    void NotifyStrike(DynamicObject* object, int32_t kind) override
    {
        // Only climbing objects react to a strike; for other kinds the cast gives null and the
        // call does nothing.
        if (auto* climbing = dynamic_cast<ClimbingObject*>(Live(object)))
            climbing->OnCharacterStrike(kind);
    }

    // The object's hotspots of the mask, nearest the point in a straight
    // line; a hotspot at a position already walked is left out.
    bool FindNearestHotspot(const DynamicObject* object, const QMP::Vector3& point, uint32_t typeMask,
                            std::span<const QMP::Vector3> excluded, QMP::Vector3* out) const override
    {
        DynamicObject* live = Live(object);
        if (!live || !out)
            return false;
        const HotspotsContainer& hotspots = live->GetHotspots();
        const Hotspot* best = nullptr;
        // Squared distances order the hotspots just as true distances would, without a square
        // root. From the origin, (3,0,0) gives 9 and (1,2,0) gives 5, so the second wins.
        float bestDistance2 = 0.0f;
        for (uint32_t i = 0; i < hotspots.GetCount(); ++i) {
            const Hotspot* hotspot = hotspots.Get(i);
            // One shared bit is enough: a type of 4 passes a mask of 6, because 4 & 6 is 4.
            if (!hotspot || (hotspot->type & typeMask) == 0)
                continue;
            const float* p = hotspot->position;
            // The comparison is exact, so excluded must hold positions as this method returned
            // them. A recomputed or rounded position would not match, and the same hotspot would
            // be offered again. The w component plays no part.
            const bool walked = std::any_of(excluded.begin(), excluded.end(), [p](const QMP::Vector3& e) {
                return e.x == p[0] && e.y == p[1] && e.z == p[2];
            });
            const float dx = p[0] - point.x, dy = p[1] - point.y, dz = p[2] - point.z;
            const float distance2 = dx * dx + dy * dy + dz * dz;
            // The strict comparison keeps the earlier hotspot on a tie, so the answer is stable
            // while the container's order is.
            if (!walked && (!best || distance2 < bestDistance2)) {
                best = hotspot;
                bestDistance2 = distance2;
            }
        }
        if (best)
            *out = QMP::Vector3(best->position[0], best->position[1], best->position[2], 1.0f);
        return best != nullptr;
    }
    int32_t CountGrabPoints(const DynamicObject* object) const override
    {
        DynamicObject* live = Live(object);
        const GrabbableObject* grabbable = live ? live->GetGrabbableObject() : nullptr;
        return grabbable ? static_cast<int32_t>(grabbable->GetGrabPointCount()) : 0;
    }
    bool GetGrabPoint(const DynamicObject* object, int32_t index, GrabPoint* out) const override
    {
        // Everything written to out is in world space and holds for this moment only; on a moving
        // object it has to be asked again. On false, out is untouched.
        const PhysicsShapeRecord* record = GrabShape(object, index);
        const pp::RigidActor* actor = ShapeActor(record);
        if (!actor)
            return false;
        float local[3];
        float turn[4];
        ShapeFilters::GetLocalPose(*record->shape, local, turn);
        // The shape's pose is relative to its actor, so the actor's pose must stand on the left.
        // With the actor at (10,0,0) turned 90 degrees about z, a local position of (1,0,0) lands
        // at (10,1,0); swapping the factors would give a different place.
        const pp::Transform pose =
            BodyMotion::PoseOf(actor) * pp::Transform(pp::Vec3(local[0], local[1], local[2]),
                                                      pp::Quat(turn[0], turn[1], turn[2], turn[3]));
        pp::Vec3 half;
        PhysicsEntity::GetShapeExtents(*record->shape, half);
        out->position = ToVector(pose.p, 1.0f);
        // The axes are rotated unit vectors without scale, whereas the edge further down carries
        // the half length. From the position, the edge's ends lie at plus and minus that vector.
        out->axisX = ToVector(pose.q.rotate(pp::Vec3(1.0f, 0.0f, 0.0f)), 0.0f);
        out->axisZ = ToVector(pose.q.rotate(pp::Vec3(0.0f, 0.0f, 1.0f)), 0.0f);
        out->halfExtents = ToVector(half, 0.0f);
        // The grab edge runs along the shape's x axis, its half length out.
        out->edge = ToVector(pose.q.rotate(pp::Vec3(half.x, 0.0f, 0.0f)), 0.0f);
        return true;
    }
    bool GetHoldEdge(DynamicObject* object, int32_t index, const QMP::Vector3& normal, HoldEdge* out) override
    {
        // Unlike GetGrabPoint, this answers in the actor's own frame, so the edge stays right
        // while the object moves. The hold object's handle goes along in out->object.
        const PhysicsShapeRecord* record = GrabShape(object, index);
        const pp::RigidActor* actor = ShapeActor(record);
        // The object is dereferenced without a test of its own because a non-null actor already
        // shows that it passed the Live check in GrabShape.
        GrabbableObject* grabbable = actor ? object->GetGrabbableObject() : nullptr;
        const int32_t handle = grabbable ? grabbable->GetHoldObject(static_cast<uint32_t>(index)) : 0;
        // Zero means that the grab point has no hold object, so there is no edge to offer even
        // though the shape exists.
        if (handle == 0)
            return false;
        float local[3];
        float turn[4];
        ShapeFilters::GetLocalPose(*record->shape, local, turn);
        // The actor's pose is left out on purpose, which keeps the ends local. An unturned shape
        // at (0,2,0) with half.x of 0.5 gives a start of (-0.5,2,0) and an end of (0.5,2,0).
        const pp::Transform shape(pp::Vec3(local[0], local[1], local[2]), pp::Quat(turn[0], turn[1], turn[2], turn[3]));
        pp::Vec3 half;
        PhysicsEntity::GetShapeExtents(*record->shape, half);
        // The edge along the shape's x axis, its half length either side.
        const pp::Vec3 along = shape.q.rotate(pp::Vec3(half.x, 0.0f, 0.0f));
        // The normal arrives in world space and is turned back into the actor's frame to match the
        // ends. For an actor turned 90 degrees about z, a world normal of (0,1,0) becomes (1,0,0).
        const pp::Quat turnOfActor = BodyMotion::PoseOf(actor).q;
        out->start = ToVector(shape.p - along, 1.0f);
        out->end = ToVector(shape.p + along, 1.0f);
        out->normal = ToVector(turnOfActor.rotateInv(pp::Vec3(normal.x, normal.y, normal.z)), 0.0f);
        out->object = handle;
        return true;
    }
    bool IsGrabbable(const DynamicObject* object) const override
    {
        DynamicObject* live = Live(object);
        const GrabbableObject* grabbable = live ? live->GetGrabbableObject() : nullptr;
        // Having a grabbable component is not enough; its data must also have the flag set.
        return grabbable && grabbable->GetData().isGrabbable;
    }
    float GetGrabPointSpin(const DynamicObject* object, int32_t index) const override
    {
        float spin[3];
        // Spin here is the y component of the angular velocity. The array is read only after the
        // call reports success, since it starts out uninitialised.
        return BodyMotion::GetAngularVelocity(ShapeActor(GrabShape(object, index)), spin) ? spin[1] : 0.0f;
    }
    void AddGrabPointSpin(DynamicObject* object, int32_t index, float amount) override
    {
        pp::RigidActor* actor = ShapeActor(GrabShape(object, index));
        float spin[3];
        if (!BodyMotion::GetAngularVelocity(actor, spin))
            return;
        // Read, changed and written back as a whole, so the spin about x and z is kept. A y spin
        // of 2 with an amount of 0.5 becomes 2.5.
        spin[1] += amount;
        BodyMotion::SetAngularVelocity(actor, spin, true);
    }
    void SetJointedActorAngularVelocity(DynamicObject* object, const QMP::Vector3& velocity) override
    {
        // Replaces all three components, where AddGrabPointSpin adds to one. The actor is taken
        // from grab point 0, so an object without grab points has none to offer.
        const float spin[3] = {velocity.x, velocity.y, velocity.z};
        BodyMotion::SetAngularVelocity(ShapeActor(GrabShape(object, 0)), spin, true);
    }
    void SetContactReport(DynamicObject* object, bool on) override
    {
        DynamicObject* live = Live(object);
        PhysicsEntity* physics = live ? live->GetPhysics() : nullptr;
        if (!physics)
            return;
        // The array bounds how many actors are handled: at most 16 have their bit changed, and the
        // loop stops there even if the count is larger.
        pp::RigidActor* actors[16] = {};
        const uint32_t count = physics->GetActors(actors);
        for (uint32_t a = 0; a < count && a < 16; ++a)
            ShapeFilters::SetGroupBits(*actors[a], 32, kContactReportBit, on);
    }
    uint32_t CreateHandJoint(const HandJoint& joint) override
    {
        // Returns 0 when there is no character, no such grab point or no joint made. Any other
        // value is a handle to be given back through ReleaseJoint.
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const PhysicsShapeRecord* record = GrabShape(joint.object, joint.grabPoint);
        pp::RigidActor* held = ShapeActor(record);
        if (!tumbo || !held)
            return 0;
        TumboHandHolds::Hold hold;
        hold.limb = joint.limb;
        // The routine's part index is translated to the rig's numbering here, since the joint is
        // made on a real body part.
        hold.part = RigPart(*tumbo, joint.limb, joint.part);
        // Every kind other than kFreeTwist is treated as free rotation.
        hold.kind = joint.kind == kFreeTwist ? TumboHandHolds::Kind::FreeTwist : TumboHandHolds::Kind::FreeRotation;
        hold.partOffsetDown = joint.partOffsetDown;
        hold.objectOffsetX = joint.objectOffsetX;
        const uint32_t handle = m_holds.Create(*tumbo, hold, held, *record->shape);
        // The character is told of the held actor only once the joint exists, so that each entry
        // on its side has a hold that will later remove it.
        if (handle != 0)
            GameTumboWiring::GetTumbo()->AddHandHold(held);
        return handle;
    }
    void ReleaseJoint(uint32_t handle) override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // The held actor is looked up before the release, while the handle still names the hold.
        // The other way round there would be nothing left to look up.
        if (tumbo)
            tumbo->RemoveHandHold(m_holds.HeldActor(handle));
        // Runs even without a character, so that the hold's record does not outlive it.
        m_holds.Release(handle, tumbo);
    }
    // Not part of the routines' interface; it is reached through GetHandJointEnds.
    bool GetEnds(uint32_t handle, QMP::Vector3* onPart, QMP::Vector3* onObject) const
    {
        return m_holds.GetEnds(handle, onPart, onObject);
    }
    void ReleaseAll()
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Both records are emptied together: the character's list in one call, then the holds
        // themselves. Handles given out earlier must not be used afterwards.
        if (tumbo)
            tumbo->ClearHandHolds();
        m_holds.ReleaseAll(tumbo);
    }

    void GetAllObjects(std::vector<DynamicObject*>* out) const override
    {
        // Cleared first, so a vector can be reused between calls. Objects already marked destroyed
        // can still be in the engine's list and are left out. The pointers are not owned and may
        // die later.
        out->clear();
        const TavArray<DynamicObject*>& all = DynamicObject::GetAllObjects();
        for (uint32_t i = 0; i < all.GetCount(); ++i)
            if (all[i] && !all[i]->IsDestroyed())
                out->push_back(all[i]);
    }
    bool IsAnimal(const DynamicObject* object) const override
    {
        const DynamicObject* live = Live(object);
        const DynamicObjectSpecification* spec = live ? live->GetSpecification() : nullptr;
        // Being an animal is read from the specification's waypointMonitoring flag, so setting
        // that flag on another kind of object makes the routines treat it as one.
        return spec && spec->waypointMonitoring;
    }
    int32_t CountAttachedBalloons(const DynamicObject* object) const override
    {
        return Live(object) ? Balloon::CountAttachedBalloons(object, "") : 0;
    }
    bool HasPhysics(const DynamicObject* object) const override
    {
        const DynamicObject* live = Live(object);
        // A physics entity without a root actor counts as having no physics.
        return live && live->GetPhysics() && live->GetPhysics()->GetRootActor();
    }
    bool HasStaticRoot(const DynamicObject* object) const override
    {
        const DynamicObject* live = Live(object);
        const pp::RigidActor* root = live && live->GetPhysics() ? live->GetPhysics()->GetRootActor() : nullptr;
        // False also covers an object with no root actor at all, so it does not prove that the
        // object can move.
        return root && !BodyMotion::IsBody(root);
    }
    // Without a navigation query here every place counts as reachable.
    bool HasNavigationPointNear(const QMP::Vector3&, float) const override { return true; }
    void SetPhysicsInScene(DynamicObject* object, bool in) override
    {
        if (DynamicObject* live = Live(object))
            live->SetPhysicsInScene(in);
    }
    DynamicObject* CreateDecor(const char* objectFile, const QMP::Vector3& at,
                               const QMP::Vector3 (&rows)[3]) override
    {
        DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(objectFile);
        if (!spec) {
            // The message is logged once in the life of this part, whichever file is missing,
            // while null is returned on every failed call. Callers must be ready to go on without
            // the object.
            if (!m_barrelMissingLogged)
                TavDebug::Printf("Panic: the cover \"%s\" is not there; the character hides without it", objectFile);
            m_barrelMissingLogged = true;
            return nullptr;
        }
        pp::Transform transform{pp::Vec3(at.x, at.y, at.z)};
        // The constructor above sets only the position; the rotation is added from the three rows,
        // which should be perpendicular unit vectors for the conversion to hold.
        transform.q = FromRows(rows);
        DynamicObject* object = Decor::Create(spec, transform, nullptr);
        return object;
    }
    void DestroyObject(DynamicObject* object) override
    {
        // An object can still exist after it has been marked destroyed, so both tests are needed
        // to keep a second Destroy from being issued.
        if (DynamicObject* live = Live(object); live && !live->IsDestroyed())
            live->Destroy(0);
    }

    // The marker is a ring of its own (white), so a minigame's ring keeps
    // its place while the character heads somewhere.
    void ShowMarker(const QMP::Vector3& at, float radius) override
    {
        const float centre[4] = {at.x, at.y, at.z, 1.0f};
        m_marker.SetMarker(true);
        // A ring already showing is only moved. The radius counts on activation alone, so a
        // different radius takes effect after HideMarker.
        if (m_marker.IsActive())
            m_marker.SetCentre(centre);
        else
            m_marker.Activate(centre, radius, 0.0f, true, false);
    }
    void HideMarker() override
    {
        if (m_marker.IsActive())
            m_marker.Deactivate();
    }
    uint32_t RegisterDestinationInterest(const QMP::Vector3& at) override
    {
        // The handle returned is the one to pass to UnregisterInterest when the character no
        // longer heads there.
        return GameTumboWiring::RegisterDestinationInterest(at, true);
    }
    void UnregisterInterest(uint32_t handle) override { GameTumboWiring::UnregisterInterest(handle); }

    bool IsCustomisationMode() const override { return SubScreenInventory::IsCustomising(); }
    bool GetPendingCustomisation(std::string* category, int32_t* index) const override
    {
        // Reading the pick does not use it up: it stays pending, and is returned again, until
        // ClearPendingCustomisation is called. An empty category means that nothing is pending,
        // and then neither output is written.
        const SubScreenInventory::PendingCustomisation& pick = SubScreenInventory::GetPendingCustomisation();
        if (pick.category.IsEmpty())
            return false;
        *category = pick.category.CStr();
        *index = pick.index;
        return true;
    }
    void ClearPendingCustomisation() override { SubScreenInventory::ClearPendingCustomisation(); }
    int32_t GetOutfitIndex(const std::string& id) const override
    {
        return Customisation::GetOutfitIndex(TavStringT(id.c_str()));
    }
    int32_t GetOutfitAnimationIndex(int32_t index) const override
    {
        const OutfitEntry* outfit = Customisation::FindOutfitByIndex(index);
        // -1 stands for an index without an outfit.
        return outfit ? outfit->AnimationIndex : -1;
    }
    void CustomBehaviourGoToIdle() override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->GetCustomBehaviour().GoToIdle(0);
    }

private:
    // The collision group whose contacts with the character's body the
    // contact modifier hands to the object-interaction routine.
    static constexpr uint32_t kContactReportBit = PhysicsFilter::kGroupInteractive;
    // The rotation whose matrix has these rows.
    static pp::Quat FromRows(const QMP::Vector3 (&r)[3])
    {
        // Element names are row then column. The quaternion is built as x, y, z, w, and each
        // branch below divides by a component known not to be small, which keeps the result
        // accurate for every rotation.
        const float m00 = r[0].x, m01 = r[0].y, m02 = r[0].z;
        const float m10 = r[1].x, m11 = r[1].y, m12 = r[1].z;
        const float m20 = r[2].x, m21 = r[2].y, m22 = r[2].z;
        const float trace = m00 + m11 + m22;
        // The usual case, where w is large enough to divide by. Rows (0,-1,0), (1,0,0), (0,0,1)
        // have a trace of 1, so s is about 0.354, and both z and w come out near 0.707: a quarter
        // turn about z.
        if (trace > 0.0f) {
            const float s = 0.5f / std::sqrt(trace + 1.0f);
            return {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
        }
        // With w near zero, the largest diagonal element picks the component to solve first. A
        // half turn about x has the diagonal 1, -1, -1, so s is 4, x is 1 and w is 0.
        if (m00 > m11 && m00 > m22) {
            const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
            return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        }
        // Reached when x is not the strict largest, so comparing y with z settles it; a tie goes
        // to z below.
        if (m11 > m22) {
            const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
            return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        }
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }

    // Owns the hand joints behind the handles that CreateHandJoint returns.
    TumboHandHolds m_holds;
    bool m_barrelMissingLogged = false;
    MinigameZone m_marker;
    // The routines' worlds, whose offered gestures the picks read.
    CompositionPart* m_routineWorlds = nullptr;
};

// A contact of the Tumbo's body with the object it spins, inside the
// physics step: the running object-interaction routine takes it (and the
// contact then pushes nothing). Another character's body touching the
// object is left to the solver.
int32_t ProgramObjectWorld::InteractionContact(const pp::Shape& marked, const pp::Shape&, const pp::Vec3& position)
{
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    AIDirector* director = AIDirector::Of(tumbo);
    auto* routine =
        director ? dynamic_cast<Routine_ObjectInteract*>(director->GetRoutine(RoutineKind::kObjectInteract)) : nullptr;
    // Returning 0 leaves the contact to the solver, which is also what happens whenever the
    // routine is not running.
    if (!routine || !routine->IsActive())
        return 0;
    // The part is a body part, or the kinematic copy that a keyframed
    // body is driven by.
    Routine_ObjectInteract::Contact contact;
    // Fills in the limb and part as well as returning the type. A shape that is not part of this
    // character's body is turned away by the test that follows.
    contact.limbType = TumboQueries::BodyLimbPartOf(*tumbo, marked, contact.limb, contact.part);
    if (contact.limbType == kNotRigPart)
        return 0;
    // Converted to the routines' numbering, the same one CreateHandJoint accepts, so a part
    // reported here can be passed back to make a joint.
    contact.part = RoutinePart(*tumbo, contact.limb, contact.part);
    contact.point = QMP::Vector3(position.x, position.y, position.z, 1.0f);
    return routine->OnContact(contact) ? 1 : 0;
}

} // namespace

// The slot owns the world, so the returned reference is good only while the part stays in it. The
// routine worlds are kept by address and must outlive their use here.
ObjectRoutineWorld& GameObjectRoutineWorld::Install(CompositionPartPtr& slot, CompositionPart& routineWorlds)
{
    ProgramObjectWorld& world = MadePart<ProgramObjectWorld>(slot);
    world.SetRoutineWorlds(routineWorlds);
    // Connected last, when the part is fully set up, because contacts may come in from the next
    // physics step on. This replaces whatever interaction was there before.
    GetPhysicsContactModifier().interaction = &world;
    return world;
}

void GameObjectRoutineWorld::ReleaseAllJoints(ObjectRoutineWorld& world)
{
    // A world of another type holds no joints made here, so it is left alone.
    if (auto* program = dynamic_cast<ProgramObjectWorld*>(&world))
        program->ReleaseAll();
}

bool GameObjectRoutineWorld::GetHandJointEnds(const ObjectRoutineWorld& world, uint32_t handle, QMP::Vector3* onPart,
                                              QMP::Vector3* onObject)
{
    // False for another type of world as well as when the holds cannot give the ends, so the
    // outputs should be read only on true.
    const auto* program = dynamic_cast<const ProgramObjectWorld*>(&world);
    return program && program->GetEnds(handle, onPart, onObject);
}
