/*
 * Runs a balloon under a finger in two stages. BalloonInteraction registers its touch, creates the
 * balloon once no other touch is near and feeds the finger's world point to the balloon and the
 * camera on each update. When the finger strays or the balloon is released, it builds a
 * BalloonGrabInteraction from itself, which takes over the balloon pointer. The carry ties the
 * balloon to a drag sphere; its update passes the finger's target to Reach, which samples the
 * Tumbo, lets Decide choose and carries the choice out. OnTouchEnded settles where the balloon
 * goes, unless the Tumbo caught it.
 */
#include "BalloonInteraction.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "InteractionNetwork.h"
#include "Character/Tumbo/Tumbo.h"

#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "BodyMotion.h"
#include "Character/Tumbo/TumboQueries.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GrabHandle.h"
#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

// The link nodes are part of the record, so both must leave their lists before the record is
// destroyed. Each is tested on its own because a record may be in one list and not the other.
void Unlink(CameraFrameTargetRecord& record)
{
    if (record.targetLink.list)
        record.targetLink.list->Remove(&record.targetLink);
    if (record.primaryLink.list)
        record.primaryLink.list->Remove(&record.primaryLink);
}

} // namespace

BalloonInteraction::BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& position,
                                       InteractionBalloons::World& world, InteractionGame::World& game)
    : Interaction(touch), targetPosition(position), m_world(world), m_game(game)
{
    // The result must be stored before CreateBalloonIfFree runs, since that refuses to create
    // anything for an unregistered touch.
    registered = m_world.RegisterTouch(this);
    CreateBalloonIfFree();
}

BalloonInteraction::~BalloonInteraction()
{
    // After a handover to the carry, balloon and interest are both cleared, so the pop and the
    // interest transfer below are skipped and only the framing and the touch registration are
    // undone.
    RemoveFrameTarget(m_game.GetCamera(), &frameTarget);
    m_world.RemoveTouch(this);
    // A balloon handed to a carry is the carry's.
    if (balloon)
        m_world.Pop(balloon);
    if (interest) {
        // The finger's interest is withdrawn before the balloon registers its own, so the two are
        // not registered together.
        m_world.UnregisterInterest(interest);
        interest = 0;
        if (balloon)
            m_world.RegisterOwnInterest(balloon);
    }
    Unlink(frameTarget);
}

void BalloonInteraction::End()
{
    RemoveFrameTarget(m_game.GetCamera(), &frameTarget);
}

// Writes x, y and z only; w keeps whatever the caller had in it.
void BalloonInteraction::GetTargetPosition(Vector4* out)
{
    if (!out)
        return;
    out->x = targetPosition.x;
    out->y = targetPosition.y;
    out->z = targetPosition.z;
}

void BalloonInteraction::CreateBalloonIfFree()
{
    // A touch the world refused stays without a balloon, as nothing here registers it again. A
    // nearby touch or a failed Create only postpones creation, because Update calls this again
    // while balloon is null.
    if (!registered || balloon || m_world.IsTouchNearOther(this))
        return;
    balloon = m_world.Create(targetPosition);
    if (!balloon)
        return;
    // The balloon plays its own inflation sound from its spawn on.
    interest = m_world.RegisterInterest(balloon);
}

void BalloonInteraction::Update(float)
{
    if (!balloon) {
        CreateBalloonIfFree();
        return;
    }
    // The balloon's own step blows it up while the finger rests.
    const float dx = currentPixelPosition.x - startPixelPosition.x;
    const float dy = currentPixelPosition.y - startPixelPosition.y;
    // The 1 under the root lowers the threshold very slightly: a move of 30 by 40 pixels gives the
    // root of 2501, about 50.01, and starts the carry, although the finger moved exactly 50.
    if (std::sqrt(dx * dx + dy * dy + 1.0f) > kCarryDistance || m_world.IsReleased(balloon))
        CreateFromParent<BalloonGrabInteraction>(*this);
    frameTarget.interaction = this;
    m_game.GetCamera().FrameHeld(&frameTarget, balloon);
    Vector4 held;
    GetTargetPosition(&held);
    m_world.SetHeldPosition(balloon, held);
}

// --- The carry.

namespace {

// Indexed by ReachDecision::caughtBy.
constexpr const char* kHandParts[2] = {"lf_hand", "rt_hand"};
// Indexed by the limb index of a touched limb. Entries 0 and 1 must stay left and right hand,
// because OnTouchEnded compares those numbers with the left and right grab flags.
constexpr const char* kLimbParts[6] = {"lf_hand", "rt_hand", "head", "lf_ankle", "rt_ankle", "spine_mid"};

PhysicsActorRecord* FirstActorOf(DynamicObject* balloon)
{
    PhysicsEntity* physics = balloon ? balloon->GetPhysics() : nullptr;
    return physics && !physics->GetActorRecords().empty() ? physics->GetActorRecords().front().get() : nullptr;
}

// Gives an empty string when the object or its specification is missing, so Post needs no test of
// its own.
const char* FactoryTypeOf(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
    return spec ? spec->factoryType.CStr() : "";
}

// The Tumbo's physics part actor by name (the nearest trunk part for a
// trunk part its rig lacks, the first part for an unknown one) and its
// position.
pp::RigidActor* PartActor(const Tumbo* tumbo, const char* name, Vector4* outPosition)
{
    if (!tumbo || !TumboQueries::HasBodyRig(*tumbo))
        return nullptr;
    // A null name and a failed lookup both end at part 0: a lookup result of -1 is raised to 0 by
    // the max.
    const int32_t index = name ? std::max(TumboQueries::BodyRigPartOrNearestTrunkIndex(*tumbo, name), 0) : 0;
    pp::RigidActor* actor = TumboQueries::BodyRigPartActor(*tumbo, index);
    float q[3];
    float turn[4];
    // The position is written only when the pose can be read; otherwise the caller's value stays.
    if (outPosition && BodyMotion::GetPose(actor, q, turn))
        *outPosition = Vector4(q[0], q[1], q[2], 0.0f);
    return actor;
}

// The event arguments live in this stack frame, so their addresses are valid only until Post
// returns. Carried and thrown events add the integer -1 as a third argument; a dropped event has
// two.
void Post(int32_t id, DynamicObject* balloon, bool withInteger)
{
    GameEventString type(FactoryTypeOf(balloon));
    GameEventPointer entity(balloon);
    GameEventInt none(-1);
    if (withInteger)
        GameEvents::Broadcast3(id, &type, &entity, &none);
    else
        GameEvents::Broadcast2(id, &type, &entity);
}

} // namespace

BalloonGrabInteraction::BalloonGrabInteraction(const ExtendedTouchEvent& touch, DynamicObject* inBalloon,
                                               InteractionBalloons::World& world, InteractionGame::World& game)
    : GrabInteraction(touch, game.GetCamera()), balloon(inBalloon), m_world(world), m_game(game)
{
    Attach();
}

BalloonGrabInteraction::BalloonGrabInteraction(BalloonInteraction& parent)
    : GrabInteraction(parent, parent.GetGame().GetCamera()), balloon(parent.balloon), m_world(parent.GetWorld()),
      m_game(parent.GetGame())
{
    // Clearing the parent's pointer moves responsibility for the balloon here; otherwise the
    // parent's destructor would pop a balloon that is being carried. The interest is zeroed for
    // the same reason, so that it is not unregistered twice.
    parent.balloon = nullptr;
    if (parent.interest)
        m_world.UnregisterInterest(parent.interest);
    parent.interest = 0;
    Attach();
}

// Shared by both constructors. If the balloon has no readable pose or the sphere cannot be made,
// it returns early: no string is tied, grabInterest stays 0 and no carried event is sent.
void BalloonGrabInteraction::Attach()
{
    balloonActor = FirstActorOf(balloon);
    pp::RigidActor* actor = balloonActor ? balloonActor->actor : nullptr;
    float position[3];
    float rotation[4];
    if (!BodyMotion::GetPose(actor, position, rotation))
        return;
    pp::RigidDynamic* sphere = GrabHandles::CreateSphere(position, rotation, kDragActorRadius);
    if (!sphere)
        return;
    dragActor = sphere;
    // The sphere starts at the balloon actor's own pose, and the string is tied at that same
    // point.
    m_world.AttachAtPoint(balloon, GrabHandles::ActorOf(sphere), Vector4(position[0], position[1], position[2], 0.0f));
    grabInterest = m_game.RegisterGrabInterest(sphere);
    Post(kEventCarried, balloon, true);
}

// Gives back only the grab interest and the framing. What becomes of the balloon is decided
// earlier, in Reach or OnTouchEnded.
BalloonGrabInteraction::~BalloonGrabInteraction()
{
    if (grabInterest)
        m_game.UnregisterGrabInterest(grabInterest);
    grabInterest = 0;
    RemoveFrameTarget(GetCamera(), &frameTarget);
}

void BalloonGrabInteraction::End()
{
    RemoveFrameTarget(GetCamera(), &frameTarget);
}

bool BalloonGrabInteraction::HoldsActor(const pp::Actor* actor)
{
    return balloonActor && actor && BodyMotion::AsActor(balloonActor->actor) == actor;
}

// Null unless the balloon's first actor is dynamic.
pp::RigidActor* BalloonGrabInteraction::GetDraggedActor()
{
    pp::RigidActor* actor = balloonActor ? balloonActor->actor : nullptr;
    return BodyMotion::IsDynamic(actor) ? actor : nullptr;
}

// Leaves out untouched when no velocity can be read. OnTouchEnded relies on this by starting from
// zero, so such a balloon counts as dropped.
void BalloonGrabInteraction::GetDraggedVelocity(Vector4* out)
{
    pp::RigidActor* actor = GetDraggedActor();
    float v[3];
    if (!out || !BodyMotion::GetLinearVelocity(actor, v))
        return;
    *out = Vector4(v[0], v[1], v[2], 0.0f);
}

void BalloonGrabInteraction::GetDraggedPosition(Vector4* out)
{
    pp::RigidActor* actor = GetDraggedActor();
    float p[3];
    float q[4];
    if (!out || !BodyMotion::GetPose(actor, p, q))
        return;
    *out = Vector4(p[0], p[1], p[2], 0.0f);
}

void BalloonGrabInteraction::ApplyForce(const Vector4& force)
{
    if (!balloon)
        return;
    // A force of (1, 2, 0.5) reaches the bodies as (1, 2, 50).
    const float f[3] = {force.x, force.y, force.z * 100.0f};
    balloon->ApplyForceToAllBodies(f);
}

void BalloonGrabInteraction::Update(float dt)
{
    // A released balloon ends the touch phase and skips the base class's drag step, but the
    // framing and the reach below still run for this update.
    if (balloon && m_world.IsReleased(balloon)) {
        if (phase != kPhaseEnded)
            SetPhase(kPhaseEnded);
    } else {
        GrabInteraction::Update(dt);
    }
    Vector4 p(0.0f, 0.0f, 0.0f, 0.0f);
    GetTargetPosition(&p);
    if (balloon) {
        frameTarget.interaction = this;
        GetCamera().FrameHeld(&frameTarget, balloon);
        m_world.SetHeldPosition(balloon, p);
    }
    // The tie is tried after the base step, with the target just read, and before the Tumbo reacts
    // to the same point.
    TieWhileBlownUp(p);
    Reach(m_game.GetPlayer(), p);
}

// Tried on each update until TiedTo reports the drag actor. OnTouchEnded makes the same comparison
// before it detaches the balloon.
void BalloonGrabInteraction::TieWhileBlownUp(const Vector4& p)
{
    // Too small to tie when the finger carried it off; the world refuses
    // the tie until it has grown enough.
    if (balloon && dragActor && m_world.IsBlowingUp(balloon) && m_world.TiedTo(balloon) != GrabHandles::ActorOf(dragActor))
        m_world.AttachAtPoint(balloon, GrabHandles::ActorOf(dragActor), p);
}

// Works from its arguments alone and changes nothing, so the choice can be tested without a Tumbo.
// A reach in progress is judged first: catch, then give up, then switch hands. Otherwise a new
// reach may start. Without followAnimation neither part asks for anything.
BalloonGrabInteraction::ReachDecision BalloonGrabInteraction::Decide(const ReachState& st, const Vector4& p)
{
    ReachDecision out;
    const QMP::Vector3 chest(st.root.x, st.root.y + kChestHeight, st.root.z);
    QMP::Vector3 dir(p.x - chest.x, p.y - chest.y, p.z - chest.z);
    const float length = dir.magnitude();
    // A balloon exactly at the chest point has length 0, and the test avoids dividing by it.
    dir = length > 0.0f ? dir * (1.0f / length) : QMP::Vector3();
    // Depth is left out of the reach distances.
    const float e = std::hypot(p.x - chest.x, p.y - chest.y);
    if (st.followAnimation && (st.grabLeft || st.grabRight)) {
        out.interestOn = true;
        const QMP::Vector3& hand = st.grabLeft ? st.leftHand : st.rightHand;
        // The left hand is the one measured if both grab flags are set. With the hand at (0.50,
        // 1.20, 0) and the balloon at (0.55, 1.25, 0.6), the flat distance is about 0.07, under
        // 0.08, and the depth gap 0.6 is under 1, so it is caught.
        if (std::hypot(p.x - hand.x, p.y - hand.y) < kCatchDistance && std::fabs(hand.z - p.z) < kCatchDepth) {
            out.caughtBy = st.grabLeft ? 0 : 1;
            out.requests[0] = "BalloonGrabSuccess";
        } else if (e > kGiveUpDistance) {
            // Giving up needs more than 2.0 while starting needs less than 1.5. At 1.7 a running
            // reach goes on but no new one starts, which keeps the Tumbo from flickering between
            // the two.
            out.requests[0] = "BalloonGrabFail";
        } else if (st.grabRight && st.holdLeftParameter < 0.5f && dir.dot(st.x) > 0.25f) {
            // Positive x is the left hand's side. The hands switch only past 0.25 to the other
            // side and only if the other hand's hold parameter is below 0.5; between -0.25 and
            // 0.25 the reaching hand keeps its turn, so a balloon hovering near the middle causes
            // no switching back and forth.
            out.requests[0] = "BalloonGrabLeft";
            out.requests[1] = "BalloonReleaseRight";
        } else if (st.grabLeft && st.holdRightParameter < 0.5f && dir.dot(st.x) < -0.25f) {
            out.requests[0] = "BalloonGrabRight";
            out.requests[1] = "BalloonReleaseLeft";
        }
        return out;
    }
    // Starts only from idle, and not for a balloon well behind the hip's z axis. A hand that
    // already holds a balloon leaves the reach to the other one; with both free the side decides,
    // and a balloon exactly in the middle goes to the right hand.
    if (e < kReachDistance && st.idle && st.followAnimation && dir.dot(st.z) > -0.25f)
        out.requests[0] = st.holdLeft ? "BalloonGrabRight"
                          : st.holdRight ? "BalloonGrabLeft"
                          : dir.dot(st.x) > 0.0f ? "BalloonGrabLeft"
                                                 : "BalloonGrabRight";
    return out;
}

void BalloonGrabInteraction::Reach(Tumbo* tumbo, const Vector4& p)
{
    if (!tumbo)
        return;
    // Written on every call, even when no request follows, so the animation has the current target
    // while a reach is running.
    InteractionNetwork::SetVector(tumbo, "ControlParameters|BalloonGrabPos", QMP::Vector3(p.x, p.y, p.z));
    const auto has = [&](uint32_t flag) { return tumbo->HasFlag(AnimNetworkInstance::kAllFlags, flag); };
    ReachState st;
    st.followAnimation = has(FOLLOW_ANIMATION);
    st.idle = has(IDLE_IDLE);
    st.grabLeft = has(BALLOON_GRAB_L);
    st.grabRight = has(BALLOON_GRAB_R);
    st.holdLeft = has(BALLOON_HOLD_L);
    st.holdRight = has(BALLOON_HOLD_R);
    st.holdLeftParameter = InteractionNetwork::GetFloat(tumbo, "ControlParameters|BalloonHoldLeft");
    st.holdRightParameter = InteractionNetwork::GetFloat(tumbo, "ControlParameters|BalloonHoldRight");
    st.root = tumbo->GetRootPosition();
    const QMP::Quat& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
    st.x = hip.rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f));
    st.z = hip.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
    st.leftHand = tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition();
    st.rightHand = tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition();
    const ReachDecision d = Decide(st, p);
    // Set on every call, so the interest goes off again as soon as no reach is in progress.
    m_world.SetInterestFlags(grabInterest, d.interestOn);
    if (d.caughtBy >= 0) {
        Vector4 q;
        // caught is set only when the hand's actor was found and the tie requested. The touch
        // phase ends either way, and without caught OnTouchEnded handles the balloon as an
        // ordinary lift.
        if (pp::RigidActor* part = PartActor(tumbo, kHandParts[d.caughtBy], &q)) {
            m_world.AttachToCharacter(balloon, part, q, tumbo, d.caughtBy);
            caught = true;
        }
        if (phase != kPhaseEnded)
            SetPhase(kPhaseEnded);
    }
    // Sent in array order, so the new hand's grab is requested before the old hand's release.
    for (const char* request : d.requests)
        if (request)
            InteractionNetwork::Request(tumbo, request);
}

void BalloonGrabInteraction::OnTouchEnded()
{
    // A balloon the Tumbo caught is its own now: no flick, no report.
    if (caught)
        return;
    // The finger that blew it up lets it go, as it does when it lifts
    // without moving (one too small deflates, untied).
    if (balloon && m_world.IsBlowingUp(balloon))
        m_world.Pop(balloon);
    // Only a balloon still tied to this finger's own sphere is passed on. It is detached first,
    // then a touched limb is preferred to an object under the finger; with neither it stays
    // untied.
    if (balloon && dragActor && m_world.TiedTo(balloon) == GrabHandles::ActorOf(dragActor)) {
        m_world.Detach(balloon);
        InteractionCamera::TouchedLimb limb;
        Tumbo* tumbo = m_game.GetPlayer();
        InteractionCamera::ObjectPick pick;
        if (tumbo && GetCamera().GetTouchedLimb(currentPixelPosition.x, currentPixelPosition.y, &limb)) {
            // A limb index outside 0 to 5 gives a null name, which PartActor turns into the rig's
            // first part.
            const char* name = limb.limbIndex >= 0 && limb.limbIndex < 6 ? kLimbParts[limb.limbIndex] : nullptr;
            Vector4 q;
            if (pp::RigidActor* part = PartActor(tumbo, name, &q))
                m_world.AttachToCharacter(balloon, part, q, tumbo, limb.limbIndex);
            // Letting go over a hand that is already reaching completes that reach, so the
            // animation is told it succeeded.
            if ((limb.limbIndex == 1 && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, BALLOON_GRAB_R)) ||
                (limb.limbIndex == 0 && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, BALLOON_GRAB_L)))
                InteractionNetwork::Request(tumbo, "BalloonGrabSuccess");
        } else if (auto* object = static_cast<Entity*>(
                       GetCamera().PickObject(currentPixelPosition.x, currentPixelPosition.y, 1, &pick))) {
            // The picked entity may be of another kind, in which case the cast gives null and the
            // balloon is not tied to it.
            auto* target = dynamic_cast<DynamicObject*>(object);
            const DynamicObjectSpecification* spec = target ? target->GetSpecification() : nullptr;
            if (target && pick.actorRecord && spec && spec->attachBalloons)
                m_world.AttachToObject(balloon, pick.actorRecord, pick.hitPoint, target, currentPixelPosition);
        }
    }
    // The base class's handling of the lift comes before the velocity is read, so a change of
    // speed it makes counts in the throw test.
    GrabInteraction::OnTouchEnded();
    Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    GetDraggedVelocity(&v);
    // The speed is compared squared, so the limit of 16 means 4 units. A velocity of (3, 2, 2)
    // gives 17 and is thrown; (3, 2, 1) gives 14 and is dropped.
    Post(v.x * v.x + v.y * v.y + v.z * v.z >= kThrowSpeedSquared ? kEventThrown : kEventDropped, balloon,
         v.x * v.x + v.y * v.y + v.z * v.z >= kThrowSpeedSquared);
}
