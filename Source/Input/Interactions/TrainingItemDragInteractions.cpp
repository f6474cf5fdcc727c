/*
 * Moves a held training item or animal each frame and tells the Tumbo's routines or the animal's
 * AI about it. The punch bag and the trampoline replace the object drag's update. The bag goes
 * from finger ray through StepTarget and the constraints to a kinematic target, the trampoline
 * from two finger rays through LimitMovement and DriveVelocity to a body velocity. The dummy and
 * the animal run the object drag's update first and then add their own step. Bag, trampoline and
 * animal keep an item pointer that End clears, so a later update or destructor leaves the item
 * alone.
 */
#include "TrainingItemDragInteractions.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "InteractionNetwork.h"
#include "Character/Tumbo/Tumbo.h"

#include "Routines/PlayerRoutines.h"
#include "AIRoutine.h"
#include "Animal.h"
#include "AI/AnimalAiManager.h"
#include "BodyMotion.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorld.h"
#include "GrabHandle.h"
#include "PunchBag/PunchBag.h"
#include "ShapeFilters.h"
#include "Trampoline/Trampoline.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

constexpr uint32_t kMaxRootShapes = 32;

float Length3(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// --- The punch bag.

PunchBagDragInteraction::PunchBagDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* inBag,
                                                 const TouchHitRecord& record, InteractionGame::World& game)
    : ObjectDragInteraction(touch, inBag, record, 1, game), bag(dynamic_cast<PunchBag*>(inBag))
{
    if (dragJoint)
        GrabHandles::LockAllAxes(*dragJoint);
    if (bag)
        bag->BeginDrag();
    constraints.SetHeightLimits(kMinimumHeight, 10000.0f);
}

// The routine is cancelled even when End has already dropped the bag, whereas EndDrag runs only
// for a bag that is still held.
PunchBagDragInteraction::~PunchBagDragInteraction()
{
    GetGame().GetRoutines().CancelRoutine(RoutineKind::kPunchBag, true);
    if (bag)
        bag->EndDrag();
    bag = nullptr;
}

void PunchBagDragInteraction::End()
{
    // A placement that takes the drag over moves the whole bag: its handle
    // goes back onto the stand's arm first.
    if (bag)
        bag->ReturnHandle();
    // Cleared before the base end, so the destructor does not call EndDrag on a bag that a
    // placement now moves.
    bag = nullptr;
    ObjectDragInteraction::End();
}

// Works on values alone and keeps no state between frames. Update passes a finger at the target's
// own depth, so there the follow step has no z part and only the rules further down change the
// depth.
Vector4 PunchBagDragInteraction::StepTarget(const Vector4& t, const Vector4& f, bool fingerOverGround, bool minigame,
                                            float expertise, float tumboDepth, float dt)
{
    Vector4 step((f.x - t.x) * kFollowShare, (f.y - t.y) * kFollowShare, (f.z - t.z) * kFollowShare, 0.0f);
    const float length = Length3(step);
    // The cap acts once the finger is more than 0.75 away. At a distance of 1.0 the 40 % share
    // would be 0.4, so the step is scaled by 0.75 to 0.3 and keeps its direction.
    if (length > kLargestStep) {
        const float s = kLargestStep / length;
        step = Vector4(step.x * s, step.y * s, step.z * s, 0.0f);
    }
    Vector4 n(t.x + step.x, t.y + step.y, t.z + step.z, t.w);
    // A low bag with the ground under the finger moves 0.1 deeper each frame, which turns a
    // downward drag into one away along z.
    if (fingerOverGround && n.y < 0.25f)
        n.z += kDepthStep;
    // The band is restored by a fixed step, not by a clamp. A depth of -0.25 becomes -0.15 in this
    // frame and needs two more to come back inside, so the bag does not jump.
    if (n.z < 0.0f)
        n.z += kDepthStep;
    if (n.z > 1.0f)
        n.z -= kDepthStep;
    if (minigame) {
        // The pull fades as expertise grows: full at 0, half at 0.25 and gone from 0.5 upwards.
        const float k = std::clamp(2.0f * expertise, 0.0f, 1.0f);
        const float delta = tumboDepth - n.z;
        // Within 0.5 of the Tumbo's depth nothing pulls. With the Tumbo at 0 and the bag at 0.9
        // the excess is 0.4, so at expertise 0 the depth falls at 0.2 per second.
        const float excess = std::fabs(delta) - 0.5f;
        if (excess > 0.0f)
            n.z += excess * (delta > 0.0f ? 1.0f : -1.0f) * dt * 0.5f * (1.0f - k);
    }
    return n;
}

void PunchBagDragInteraction::Update(float dt)
{
    UpdateHotspot(0.8f, 3, GameWorld::GetPlayerHotspots(), nullptr, 0);
    pp::RigidActor* dragged = GetDraggedActor();
    Vector4 o, d;
    pp::Transform target;
    float actorPosition[3];
    float actorRotation[4];
    // If one of these fails, the bag gets no new target this frame, but the placement hold and the
    // routine request below still run. The test of d.z keeps the division by it below from failing
    // when the ray runs parallel to the bag's depth plane.
    if (bag && dragged && dragActor && GetTargetPose(&target) &&
        GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o, &d) && d.z != 0.0f &&
        BodyMotion::GetPose(dragged, actorPosition, actorRotation)) {
        const pp::Transform actorPose(pp::Vec3(actorPosition[0], actorPosition[1], actorPosition[2]),
                                      pp::Quat(actorRotation[0], actorRotation[1], actorRotation[2], actorRotation[3]));
        // Ray parameter at which the finger's ray meets the vertical plane through the current
        // target, so the finger steers x and y only.
        const float t = (target.p.z - o.z) / d.z;
        const Vector4 finger(o.x + t * d.x, std::max(o.y + t * d.y, kMinimumTargetHeight), target.p.z, 0.0f);
        Vector4 ground;
        const bool overGround =
            GetCamera().RaycastFromScreen(currentPixelPosition.x, currentPixelPosition.y, &ground);
        const Tumbo* tumbo = GetGame().GetPlayer();
        const bool minigame = GetGame().GetActiveMinigame() == kMinigamePunchbag;
        const Vector4 n = StepTarget(Vector4(target.p.x, target.p.y, target.p.z, 0.0f), finger, overGround, minigame,
                                     InteractionNetwork::GetFloat(tumbo, "ControlParameters|Expertise"),
                                     tumbo ? tumbo->GetRootPosition().z : 0.0f, dt);
        target.p = pp::Vec3(n.x, n.y, n.z);
        if (constraints.keepInObjectBounds)
            SetBoundsToObject();
        ApplyConstraints(target, actorPose);
        StopAtObstacle(target);
        const float to[3] = {target.p.x, target.p.y, target.p.z};
        // The drag actor is sent the identity rotation every time; only the position of the
        // constrained target is used.
        constexpr float kUnturned[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        BodyMotion::SetKinematicTarget(dragActor, to, kUnturned);
        frameTarget.interaction = this;
        GetCamera().FrameHeld(&frameTarget, object);
    }
    UpdatePlacementHold(dt);
    // The bag is tested again because End may have cleared it during a placement. Comparing the
    // current routine avoids asking again while the Tumbo is already training.
    if (bag && placementHoldTime < 0.0f && GetGame().GetRoutines().GetCurrentRoutineKind() != RoutineKind::kPunchBag)
        GetGame().GetRoutines().RequestPunchBag(bag);
}

// --- The trampoline.

TrampolineDragInteraction::TrampolineDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* inTrampoline,
                                                     const TouchHitRecord& record, InteractionGame::World& game)
    : ObjectDragInteraction(touch, inTrampoline, record, 0, game), trampoline(inTrampoline)
{
    pp::RigidActor* touched = record.actorRecord ? record.actorRecord->actor : nullptr;
    // Without a hold on a touchable dynamic actor, dragging stays false and Update never drives
    // the trampoline, though the material below is still changed.
    if (gestureState == kGestureHold && record.actorRecord && record.actorRecord->touchable &&
        BodyMotion::IsDynamic(touched)) {
        float p[3];
        float q[4];
        float v[3];
        BodyMotion::GetPose(touched, p, q);
        BodyMotion::GetLinearVelocity(touched, v);
        previousTouch = Vector4(currentPixelPosition.x, currentPixelPosition.y, 0.0f, 0.0f);
        grabPoint = record.hitPoint;
        // Keeps the body from jumping its centre to the finger. A body at x 2.0 touched at 2.3
        // gets the offset -0.3, which Update adds back to the grab point.
        offset = Vector4(p[0] - grabPoint.x, p[1] - grabPoint.y, p[2] - grabPoint.z, 0.0f);
        driveVelocity = Vector4(v[0], v[1], v[2], 0.0f);
        dragging = true;
    }
    SetRootMaterial(true);
}

void TrampolineDragInteraction::SetRootMaterial(bool frictionless)
{
    PhysicsEntity* physics = trampoline ? trampoline->GetPhysics() : nullptr;
    if (pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr)
        ShapeFilters::SetSurface(*root, kMaxRootShapes, frictionless);
}

void TrampolineDragInteraction::OnTouchEnded()
{
    dragging = false;
    // Must come before the pointer is cleared, since SetRootMaterial finds the root actor through
    // it and does nothing without one.
    SetRootMaterial(false);
    trampoline = nullptr;
}

void TrampolineDragInteraction::End()
{
    SetRootMaterial(false);
    trampoline = nullptr;
    dragging = false;
    ObjectDragInteraction::End();
}

// Writes x, y and z only; w stays as the caller had it.
void TrampolineDragInteraction::GetTargetPosition(Vector4* out)
{
    if (!out)
        return;
    out->x = grabPoint.x;
    out->y = grabPoint.y;
    out->z = grabPoint.z;
}

Vector4 TrampolineDragInteraction::LimitMovement(const Vector4& m, float dt)
{
    const float length = Length3(m);
    // The test of dt comes first and guards the division. With dt 0.02 the limit is 0.5, so a
    // movement of 2 is scaled by 0.25.
    if (dt > 0.0f && length / dt > kMaxSpeed) {
        const float s = kMaxSpeed * dt / length;
        return Vector4(m.x * s, m.y * s, m.z * s, 0.0f);
    }
    return m;
}

// Works out the wanted ground velocity first, then limits how far the present one may change
// towards it. The vertical velocity is returned unchanged.
Vector4 TrampolineDragInteraction::DriveVelocity(const Vector4& target, const Vector4& p, const Vector4& v, float dt)
{
    const float dx = target.x - p.x, dz = target.z - p.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    Vector4 u(0.0f, 0.0f, 0.0f, 0.0f);
    if (distance > 0.0001f) {
        // The distance left after this step at the present closing speed. It turns negative when
        // the step would overshoot, and the max below then makes the wanted speed 0 instead of
        // taking the root of a negative number.
        const float remaining = distance - dt * (v.x * dx + v.z * dz) / distance;
        // From rest at distance 0.5 the root gives 5. At 0.05 it gives about 1.58, which the slow
        // zone halves to 0.79. The top speed of 10 is reached with 2 or more remaining.
        const float speed = std::min(std::sqrt(std::max(0.0f, 2.0f * kArrivalDeceleration * remaining)) *
                                         std::min(distance / kSlowDistance, 1.0f),
                                     kTopSpeed);
        u = Vector4(dx / distance * speed, 0.0f, dz / distance * speed, 0.0f);
    }
    Vector4 c(u.x - v.x, -v.y, u.z - v.z, 0.0f);
    const float change = Length3(c);
    // With dt 0.02 the velocity may change by 0.5 at most, so a body at rest takes several frames
    // to reach the wanted speed.
    const float most = kMaxAcceleration * dt;
    if (change > most && change > 0.0f) {
        c.x *= most / change;
        c.z *= most / change;
    }
    return Vector4(v.x + c.x, v.y, v.z + c.z, 0.0f);
}

void TrampolineDragInteraction::Update(float dt)
{
    PhysicsEntity* physics = trampoline ? trampoline->GetPhysics() : nullptr;
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    Vector4 o0, d0, o1, d1;
    if (dragging && BodyMotion::IsDynamic(root) && dt > 0.0f &&
        GetCamera().ScreenToWorldRay(previousTouch.x, previousTouch.y, &o0, &d0) &&
        GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o1, &d1)) {
        previousTouch = Vector4(currentPixelPosition.x, currentPixelPosition.y, 0.0f, 0.0f);
        // Forces both rays to point downwards, so each meets the horizontal grab plane and a
        // finger at or above the horizon does not divide by zero.
        d0.y = std::min(d0.y, -0.01f);
        d1.y = std::min(d1.y, -0.01f);
        Vector4 eye;
        // Keeps the grab plane at least 0.5 below the eye; a lowered plane stays lowered for the
        // rest of the drag.
        if (GetCamera().GetPosition(&eye) && grabPoint.y > eye.y - 0.5f)
            grabPoint.y = eye.y - 0.5f;
        const float h = grabPoint.y;
        const float s0 = (h - o0.y) / d0.y, s1 = (h - o1.y) / d1.y;
        const Vector4 p0(o0.x + d0.x * s0, h, o0.z + d0.z * s0, 0.0f);
        const Vector4 p1(o1.x + d1.x * s1, h, o1.z + d1.z * s1, 0.0f);
        const float fl = std::sqrt(d1.x * d1.x + d1.z * d1.z);
        const Vector4 f = fl > 0.0f ? Vector4(d1.x / fl, 0.0f, d1.z / fl, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        const float gx = p1.x - grabPoint.x, gz = p1.z - grabPoint.z;
        const float along = f.x * gx + f.z * gz;
        const float moved = f.x * (p1.x - p0.x) + f.z * (p1.z - p0.z);
        // Across the view the grab point closes the whole gap to the finger; along the view it
        // only takes over the finger's movement of this frame. Looking along z with a gap of (0.3,
        // 2.0) and a finger that moved 0.1 in depth, the result is (0.3, 0.1).
        const Vector4 m = LimitMovement(Vector4(gx - f.x * along + f.x * moved, 0.0f, gz - f.z * along + f.z * moved,
                                                0.0f),
                                        dt);
        grabPoint.x += m.x;
        grabPoint.z += m.z;
        const Vector4 target(grabPoint.x + offset.x, 0.0f, grabPoint.z + offset.z, 0.0f);
        float position[3];
        float rotation[4];
        float velocity[3];
        BodyMotion::GetPose(root, position, rotation);
        BodyMotion::GetLinearVelocity(root, velocity);
        Vector4 next = DriveVelocity(target, Vector4(position[0], position[1], position[2], 0.0f),
                                     Vector4(velocity[0], velocity[1], velocity[2], 0.0f), dt);
        float lo[3], hi[3];
        const Tumbo* tumbo = GetGame().GetPlayer();
        if (GetGame().GetActiveMinigame() == kMinigameTrampoline && tumbo &&
            GetGame().GetRoutines().GetCurrentRoutineKind() == RoutineKind::kTrampoline &&
            Trampoline::GetMainActorBounds(trampoline, lo, hi)) {
            const float centre = 0.5f * (lo[2] + hi[2]);
            const float q = (hi[2] - lo[2]) / 4.0f;
            const float hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().z;
            // Stops only the motion that leads further from the Tumbo. With bounds from 0 to 2 the
            // centre is 1 and q 0.5; a hip at 1.6 blocks negative z because 1 is below 1.1, while
            // positive z stays free.
            if ((centre < hip - q && next.z < 0.0f) || (centre > hip + q && next.z > 0.0f))
                next.z = 0.0f;
        }
        // The body's own vertical speed is passed on, so the drag does not cancel a fall.
        driveVelocity = Vector4(next.x, velocity[1], next.z, 0.0f);
        if (auto* item = dynamic_cast<Trampoline*>(trampoline))
            item->OnDrag(pp::Vec3(driveVelocity.x, driveVelocity.y, driveVelocity.z));
    }
    if (trampoline) {
        frameTarget.interaction = this;
        GetCamera().FrameHeld(&frameTarget, trampoline);
    }
    UpdatePlacementHold(dt);
}

// --- The dummy.

DummyDragInteraction::DummyDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* dummy,
                                           const TouchHitRecord& record, InteractionGame::World& game)
    : ObjectDragInteraction(touch, dummy, record, 1, game)
{
}

void DummyDragInteraction::Update(float dt)
{
    DynamicObject* dummy = object;
    ObjectDragInteraction::Update(dt);
    // Needs the object both before and after the base update, so a drag that lost it in between
    // asks for nothing.
    if (dummy && object && placementHoldTime < 0.0f &&
        GetGame().GetActiveMinigame() != kMinigameDummy)
        GetGame().GetRoutines().RequestDummy(dummy);
}

// --- Animals.

namespace {

// Null for a null object, for one that is not an Animal and for an animal without a manager, so
// callers need just one test.
AnimalAiManager* AiOf(DynamicObject* object)
{
    auto* animal = dynamic_cast<Animal*>(object);
    return animal ? animal->aiManager : nullptr;
}

} // namespace

AnimalDragInteraction::AnimalDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* inAnimal,
                                             const TouchHitRecord& record, InteractionGame::World& game)
    : ObjectDragInteraction(touch, inAnimal, record, 1, game), animal(inAnimal)
{
    if (AnimalAiManager* ai = AiOf(animal))
        ai->BeginInteraction();
}

AnimalDragInteraction::~AnimalDragInteraction()
{
    if (AnimalAiManager* ai = AiOf(animal))
        ai->EndInteraction();
}

void AnimalDragInteraction::End()
{
    if (AnimalAiManager* ai = AiOf(animal))
        ai->EndInteraction();
    // Cleared so that the destructor does not report the end of the touch a second time.
    animal = nullptr;
    ObjectDragInteraction::End();
}

void AnimalDragInteraction::Update(float dt)
{
    ObjectDragInteraction::Update(dt);
    const Vector4& m = frameMovement;
    // The limit is a movement of about 0.1 in one frame: (0.08, 0.07) gives 0.0113 and counts,
    // (0.08, 0.04) gives 0.008 and does not. The flag is only set here, not cleared.
    if (m.x * m.x + m.y * m.y + m.z * m.z + m.w * m.w > kMovedSquared)
        if (AnimalAiManager* ai = AiOf(animal))
            ai->confused = 1;
}
