/*
 * Moves a touched object by a joint: the constructor ties the held body to the drag actor, and
 * Update steers that actor along the finger's ray, so the body follows through the joint. The
 * target passes through depth easing, then constraints, then the obstacle stop. Update then counts
 * the still finger and may hand the touch to a placement or a camera pan. OnTouchEnded reports a
 * throw or a drop. End clears object and heldActorRecord, so later calls find nothing to act on.
 */
#include "ObjectDragInteraction.h"

#include "CameraInteraction.h"
#include "ObjectPlacementInteraction.h"
#include "AnimationStateFlag.h"
#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "Character/Tumbo/Tumbo.h"

#include "Routines/PlayerRoutines.h"
#include "BodyMotion.h"
#include "Character/CharacterEntity.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/GrabbableObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "GameEvents.h"
#include "GrabHandle.h"
#include "RoutineKind.h"
#include "SceneQueries.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace pp = platform::physics;

namespace {

const char* FactoryTypeOf(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
    return spec ? spec->factoryType.CStr() : "";
}

// Grabbed and thrown events carry a third payload of -1, dropped ones only the type and the
// object, so handlers of event 54 get two arguments.
void PostObjectEvent(int32_t id, DynamicObject* object, bool withInteger)
{
    GameEventString type(FactoryTypeOf(object));
    GameEventPointer entity(object);
    GameEventInt none(-1);
    if (withInteger)
        GameEvents::Broadcast3(id, &type, &entity, &none);
    else
        GameEvents::Broadcast2(id, &type, &entity);
}

// The Tumbo reacts when the body it stands on is pulled away.
void ReactIfStandingOn(Tumbo* tumbo, const pp::RigidActor* actor)
{
    if (tumbo && actor && tumbo->GetStandingBody() == actor)
        tumbo->SendRequest("React", true);
}

// The constructor uses one index for lockedAxes and for the joint's axes. The assert compares only
// the counts, so a reordering on either side has to be matched by hand.
static_assert(InteractionConstraintSettings::kAxisCount == GrabHandles::kAxisCount,
              "the constraint settings name the grab joint's axes in its order");

} // namespace

ObjectDragInteraction::ObjectDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* inObject,
                                             const TouchHitRecord& record, int32_t createJoint,
                                             InteractionGame::World& game)
    : GrabInteraction(touch, game.GetCamera()), heldActorRecord(record.actorRecord), object(inObject), m_game(game)
{
    // A static or missing actor stops here, with no settings, joint or grabbed event. The record
    // stays set, which lets Update find a static hold and turn it into a pan.
    if (!heldActorRecord || !BodyMotion::IsBody(heldActorRecord->actor))
        return;
    const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
    // Loaded before the joint is set up, since the drives, axis locks and locator choice below
    // read these settings.
    if (spec && spec->interactionData)
        constraints.Load(spec->interactionData);
    if (createJoint == 1)
        CreateJoint(GetDraggedActor(), kJointStiffness, kJointDamping,
                    pp::Vec3(record.hitPoint.x, record.hitPoint.y, record.hitPoint.z));
    if (dragJoint) {
        if (constraints.driveRotationSet) {
            GrabHandles::SetAngularDrives(*dragJoint, kRotationStiffness, kRotationDamping, FLT_MAX, true);
        }
        for (int32_t axis = 0; axis < InteractionConstraintSettings::kAxisCount; ++axis)
            GrabHandles::SetAxisLocked(*dragJoint, static_cast<uint32_t>(axis), constraints.lockedAxes[axis]);
        PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
        if (constraints.lockToLocators && physics) {
            // The object hangs from its locator nearest the touched point
            // (the first one found on a tie).
            std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> locators;
            physics->GetShapeLocatorsWithFlags(locators, 0xFFFFFFFFu);
            const pp::Vec3 grab(record.hitPoint.x, record.hitPoint.y, record.hitPoint.z);
            float best = FLT_MAX;
            pp::Vec3 nearest;
            bool found = false;
            for (const auto& [shape, locator] : locators) {
                const pp::Vec3 p = physics->LocatorWorldPosition(*shape, *locator);
                const pp::Vec3 d = p - grab;
                const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
                if (distance < best) {
                    best = distance;
                    nearest = p;
                    found = true;
                }
            }
            if (found) {
                const float point[3] = {nearest.x, nearest.y, nearest.z};
                GrabHandles::AttachAt(*dragJoint, *heldActorRecord->actor, point);
            }
        }
    }
    PostObjectEvent(kEventGrabbed, object, true);
    const GrabbableObject* grabbable = object ? object->GetGrabbableObject() : nullptr;
    if (grabbable && grabbable->GetData().isGrabbable) {
        if (m_game.GetRoutines().GetRoutineTarget(m_game.GetRoutines().GetCurrentRoutineKind()) != object)
            m_game.GetRoutines().RequestInterestingObject(object);
    }
    ReactIfStandingOn(m_game.GetPlayer(), heldActorRecord->actor);
    // Waypoint monitoring pauses while the object is held; OnTouchEnded starts it again if the
    // specification asks for it.
    if (object)
        EntityWaypointManager::StopMonitoringEntity(*object);
}

ObjectDragInteraction* ObjectDragInteraction::Construct(const ExtendedTouchEvent& touch, DynamicObject* object,
                                                        const TouchHitRecord& record, int32_t createJoint,
                                                        InteractionGame::World& game)
{
    return TAV_NEW(GetMemoryId()) ObjectDragInteraction(touch, object, record, createJoint, game);
}

// The drag can end in the middle of a placement count, so the timer is hidden here. The camera was
// given the address of the member frameTarget and has to drop it first.
ObjectDragInteraction::~ObjectDragInteraction()
{
    m_game.PlaceTimerHide();
    RemoveFrameTarget(GetCamera(), &frameTarget);
}

bool ObjectDragInteraction::IsHeldStatic() const
{
    return heldActorRecord && heldActorRecord->actor && !BodyMotion::IsBody(heldActorRecord->actor);
}

bool ObjectDragInteraction::IsHeldDynamic() const
{
    return heldActorRecord && BodyMotion::IsBody(heldActorRecord->actor);
}

pp::RigidActor* ObjectDragInteraction::GetDraggedActor()
{
    return IsHeldDynamic() ? heldActorRecord->actor : nullptr;
}

// Leaves out untouched unless a dynamic body is held, so callers set a default first, as
// OnTouchEnded does with zero.
void ObjectDragInteraction::GetDraggedVelocity(Vector4* out)
{
    if (!out || !IsHeldDynamic())
        return;
    float v[3];
    BodyMotion::GetBodyLinearVelocity(heldActorRecord->actor, v);
    *out = Vector4(v[0], v[1], v[2], 0.0f);
}

void ObjectDragInteraction::GetDraggedPosition(Vector4* out)
{
    if (!out || !IsHeldDynamic())
        return;
    float p[3];
    float q[4];
    BodyMotion::GetPose(heldActorRecord->actor, p, q);
    *out = Vector4(p[0], p[1], p[2], 0.0f);
}

void ObjectDragInteraction::ApplyForce(const Vector4& force)
{
    if (!object)
        return;
    const float f[3] = {force.x, force.y, force.z * 100.0f};
    object->ApplyForceToAllBodies(f);
}

bool ObjectDragInteraction::HoldsActor(const pp::Actor* actor)
{
    return heldActorRecord && BodyMotion::AsActor(heldActorRecord->actor) == actor;
}

void ObjectDragInteraction::End()
{
    RemoveFrameTarget(GetCamera(), &frameTarget);
    // The object may be on its way out: nothing of it is touched again.
    object = nullptr;
    // Cleared before the base call, so GetDraggedActor already answers null to whatever
    // GrabInteraction::End asks.
    heldActorRecord = nullptr;
    GrabInteraction::End();
}

void ObjectDragInteraction::OnTouchEnded()
{
    GrabInteraction::OnTouchEnded();
    if (!object)
        return;
    // Read after the base has handled the release, so its effect on the body counts. Zero remains
    // if no dynamic body is held, which makes the release a drop.
    Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    GetDraggedVelocity(&v);
    const DynamicObjectSpecification* spec = object->GetSpecification();
    if (spec && spec->waypointMonitoring)
        EntityWaypointManager::StartMonitoringEntity(*object);
    // The limit itself counts as thrown: (2, 2, 1) m/s gives 9 and is a throw, (2, 2, 0) gives 8
    // and is a drop. Only a throw marks the object touched.
    if (v.x * v.x + v.y * v.y + v.z * v.z >= kThrowSpeedSquared) {
        object->MarkTouched();
        PostObjectEvent(kEventThrown, object, true);
    } else {
        PostObjectEvent(kEventDropped, object, false);
    }
}

void ObjectDragInteraction::SetBoundsToObject()
{
    if (!object)
        return;
    float lo[3], hi[3];
    object->GetWorldBounds(lo, hi);
    constraints.SetBounds(Vector4(lo[0], lo[1], lo[2], 0.0f), Vector4(hi[0], hi[1], hi[2], 0.0f));
}

void ObjectDragInteraction::Update(float dt)
{
    if (!IsHeldStatic() && object) {
        pp::RigidActor* dragged = GetDraggedActor();
        Vector4 o, d;
        pp::Transform target;
        float actorPosition[3];
        float actorRotation[4];
        // If one of these fails, the drag actor gets no new target this frame. A ray with no depth
        // component would divide by zero below.
        if (dragged && GetTargetPose(&target) &&
            GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o, &d) &&
            d.z != 0.0f && BodyMotion::GetPose(dragged, actorPosition, actorRotation)) {
            const pp::Transform actorPose(pp::Vec3(actorPosition[0], actorPosition[1], actorPosition[2]),
                                          pp::Quat(actorRotation[0], actorRotation[1], actorRotation[2],
                                                   actorRotation[3]));
            // Cuts the ray with the plane at the target's depth: o = (0, 3, 10), d = (0, -0.5, -2)
            // and depth 0 give t = 5 and rayY = 0.5. rayY stays unclamped because the slide test
            // below compares the finger's real height.
            const float t = (target.p.z - o.z) / d.z;
            const float rayY = o.y + t * d.y;
            target.p.x = o.x + t * d.x;
            target.p.y = std::fmax(rayY, kMinimumTargetHeight);

            // Above 1 m the hotspot update is passed 3, above 0.25 m it is passed 2; lower down it
            // is not called.
            const float height = GetGroundDistance(actorPose.p);
            if (height > 1.0f)
                UpdateHotspot(0.8f, 3, nullptr, &object->GetHotspots(), 4);
            else if (height > 0.25f)
                UpdateHotspot(0.8f, 2, nullptr, &object->GetHotspots(), 4);

            float lo[3], hi[3];
            object->GetWorldBounds(lo, hi);
            const float bottom = lo[1];
            float zoneDepth = 0.0f;
            if (m_game.GetActiveMinigame() == kMinigameDummy &&
                std::strcmp(FactoryTypeOf(object), "Dummy") == 0) {
                // Closes a twentieth of the gap to the zone on each call: depth 1 with the zone at
                // 3 becomes 1.1. Without a zone depth the target keeps its own.
                if (m_game.GetMinigameZoneDepth(&zoneDepth))
                    target.p.z += (zoneDepth - target.p.z) * 0.05f;
            } else if (currentHotspot && bottom >= 0.1f) {
                EaseDepthToHotspot(dt, target.p.z);
            } else {
                // A finger pulling a resting object downwards slides it away
                // from the camera instead.
                const WorldBox b = SceneQueries::ActorBounds(*dragged);
                // With bounds from 0 to 1 m, a finger ray at 0.3 m is below the middle, so the
                // target moves 0.1 m deeper in this frame.
                if (rayY < 0.5f * (b.minimum[1] + b.maximum[1]) && b.minimum[1] < 0.05f)
                    target.p.z += 0.1f;
            }
            if (constraints.keepInObjectBounds)
                SetBoundsToObject();
            ApplyConstraints(target, actorPose);
            // Runs last, on the constrained target, so that no later step moves the target past
            // what it allowed.
            StopAtObstacle(target);
            const float to[3] = {target.p.x, target.p.y, target.p.z};
            const float turn[4] = {target.q.x, target.q.y, target.q.z, target.q.w};
            BodyMotion::SetKinematicTarget(dragActor, to, turn);
            const DynamicObjectSpecification* spec = object->GetSpecification();
            // A Tumbo on its way to take hold of the object is left to come to
            // it: sent to stand off at the object's range as well, its walk
            // would stop the taking at once. Once it holds the object, a drag
            // away sends it off again, which lets go.
            const Tumbo* tumbo = m_game.GetPlayer();
            const bool comingToTake =
                m_game.GetRoutines().GetCurrentRoutineKind() == RoutineKind::kInterestingObject &&
                m_game.GetRoutines().GetRoutineTarget(RoutineKind::kInterestingObject) == object && tumbo &&
                !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GRABBING);
            if (spec && spec->interesting && !m_game.IsAnimal(object) && !comingToTake)
                if (PhysicsEntity* physics = object->GetPhysics())
                    Entity::MoveCharacterToRange(object, physics->GetBoundingRadius());
            frameTarget.interaction = this;
            frameTarget.heldStill = frameMovement.x == 0.0f && frameMovement.y == 0.0f ? 1 : 0;
            GetCamera().FrameHeld(&frameTarget, object);
            ReactIfStandingOn(m_game.GetPlayer(), heldActorRecord->actor);
        }
    }
    // Outside the block above, so static holds count too. On 1 a placement has taken over the
    // touch, and this drag must not create a camera pan as well.
    if (UpdatePlacementHold(dt) == 1)
        return;
    if (IsHeldStatic() && CameraInteraction::HasMovedBeyondPanThreshold(*this))
        CreateFromParent<CameraInteraction>(*this);
}

// placementHoldTime is the state: 0 before counting, positive while counting, negative once
// cancelled. A single frame of movement therefore rules out place mode for the rest of the drag.
int32_t ObjectDragInteraction::UpdatePlacementHold(float dt)
{
    if (placementHoldTime < 0.0f)
        return 0;
    const int32_t minigame = m_game.GetActiveMinigame();
    const auto cancel = [this] {
        placementHoldTime = -1.0f;
        m_game.PlaceTimerHide();
    };
    if (minigame != kMinigameNone && minigame != kMinigameSkating) {
        cancel();
        return 0;
    }
    if (!object || object->IsDestroyed())
        return 0;
    const float moved = frameMovement.x * frameMovement.x + frameMovement.y * frameMovement.y;
    // Compared as squares: a frame movement of (0.003, 0.002) gives 0.000013, under 0.000016, and
    // counts as still; (0.003, 0.003) gives 0.000018 and cancels.
    if (!object->IsNotEnvironmentProp() || moved >= kPlacementStillMovement * kPlacementStillMovement) {
        cancel();
        return 0;
    }
    // Exactly 0 marks the first still frame, so the timer is shown as the count starts and not
    // again once time has been added.
    if (placementHoldTime == 0.0f)
        m_game.PlaceTimerShow(kPlacementHoldTime, static_cast<int32_t>(currentPixelPosition.x),
                                        static_cast<int32_t>(currentPixelPosition.y));
    placementHoldTime += dt;
    // The time has to be exceeded: at 0.125 s a frame the fourth call reaches 0.5 and waits, the
    // fifth opens place mode.
    if (placementHoldTime <= kPlacementHoldTime)
        return 0;
    m_game.PlaceTimerHide();
    DynamicObject* placed = object;
    // Copied now because ending the drag clears heldActorRecord, and the standing check below
    // still needs the actor.
    const pp::RigidActor* held = heldActorRecord ? heldActorRecord->actor : nullptr;
    // Place mode opens first, because the placement's constructor takes its object from
    // GetPlacementSelected.
    m_game.OpenPlaceMode(placed);
    CreateFromParent<ObjectPlacementInteraction>(*this, m_game);
    ReactIfStandingOn(m_game.GetPlayer(), held);
    return 1;
}
