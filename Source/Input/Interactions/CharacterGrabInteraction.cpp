/*
 * Holds a character's body by one limb under a finger, moves the hold as the finger moves and
 * settles everything when it ends. Construction raises the live count, ties the limb's rig part to
 * a drag actor and stops waypoint monitoring. Update then works out the drag target in a fixed
 * order: finger ray, stretch limit, hotspot or ground depth, constraints, grab offset. The final
 * target goes to the drag actor and the animation parameters, and the same update feeds the
 * reaction machine and the shake test. The live count is shared between grabs, so two fingers
 * tighten each other's stretch and hold back the poses, and the release events wait for the last
 * counted grab.
 */
#include "CharacterGrabInteraction.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "InteractionList.h"
#include "TickleInteraction.h"
#include "Character/Tumbo/Tumbo.h"

#include "Routines/PlayerRoutines.h"
#include "Environment/Hotspots/Hotspot.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Balloon/Balloon.h"
#include "BodyMotion.h"
#include "Character/Tumbo/TumboQueries.h"
#include "Character/CharacterEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "GameEvents.h"
#include "GrabHandle.h"
#include "PhysXUtils.h"
#include "TavRandom.h"
#include "VariationTracker.h"


#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace pp = platform::physics;

// Raised in the constructor and lowered once per grab, by ReleaseBookkeeping or by the destructor,
// with m_counted deciding which of them does it. LimitStretch receives it as the finger count, and
// from 2 upwards the reaction machine stays in kNoPose.
int32_t CharacterGrabInteraction::s_liveCount = 0;

namespace {

// One row per limb: the rig part to hold, the linear drive that pulls it to the finger, and the
// slerp drive that holds its orientation.
struct LimbDrive {
    const char* part;
    float stiffness, damping, slerpStiffness, slerpDamping;
};

// Indexed directly by the Limb enum, so the rows must keep its order: kLeftHand (0) reads lf_hand
// and kSpine (5) reads spine_hi. A new limb needs its row at the same position, and IsKnownLimb
// must cover it.
constexpr LimbDrive kLimbDrives[] = {
    {"lf_hand", 2800.0f, 80.0f, 10.0f, 10.0f},  {"rt_hand", 2800.0f, 80.0f, 10.0f, 10.0f},
    {"head", 1200.0f, 40.0f, 10.0f, 10.0f},     {"lf_ankle", 1200.0f, 40.0f, 10.0f, 10.0f},
    {"rt_ankle", 1200.0f, 40.0f, 10.0f, 10.0f}, {"spine_hi", 1200.0f, 40.0f, 0.0f, 10.0f},
};

// The held body's poses the reaction machine asks for while a finger holds it.
constexpr const char* kHeldPoseRequests[] = {"Grabbed",        "Ungrabbed",    "GrabbedNoPose",
                                             "GrabbedWriggle", "GrabbedReach", "GrabbedHead"};

bool IsKnownLimb(int32_t limb)
{
    // Guards the lookups in kLimbDrives; kSpine is the last valid index, so -1 and 6 are both
    // refused.
    return limb >= 0 && limb <= CharacterGrabInteraction::kSpine;
}

float Length3(const Vector4& v)
{
    // Leaves w out, so it measures points and directions alike.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

QMP::Vector3 Rotate(const QMP::Quat& q, float x, float y, float z)
{
    return q.rotateVector(QMP::Vector3(x, y, z));
}

} // namespace

// The count goes up before the limb is attached, so this grab counts towards the limits even when
// there is no character or the rig has no matching part.
CharacterGrabInteraction::CharacterGrabInteraction(const ExtendedTouchEvent& touch, Tumbo* inCharacter,
                                                   int32_t inLimb, int32_t inPickedPart, InteractionGame::World& game)
    : GrabInteraction(touch, game.GetCamera()), character(inCharacter), limb(inLimb), pickedPart(inPickedPart),
      random(TavRandom::GlobalGetFloat), m_game(game)
{
    ++s_liveCount;
    m_counted = true;
    hotspotFrameTarget.includeDuringInteraction = 1;
    if (IsKnownLimb(limb)) {
        const LimbDrive& d = kLimbDrives[limb];
        AttachToLimb(d.stiffness, d.damping, d.slerpStiffness, d.slerpDamping);
    } else {
        // An unknown limb gets a drive without strength. AttachToLimb then has no part name to
        // look up and takes the rig's part 0.
        AttachToLimb(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (IsKnownLimb(limb) && VariationTracker::IsTouchReactionDue())
        m_game.GetRoutines().SetGetUpVariation(limb == kHead ? 2 : 1);
    // The sideways and depth bounds are wide enough to leave height as the practical limit, 0.2 to
    // 10 metres.
    constraints.SetBounds(Vector4(-10000.0f, kMinimumHeight, -10000.0f, 0.0f),
                          Vector4(10000.0f, kMaximumHeight, 10000.0f, 0.0f));
    GameEventString name("Tumbo");
    GameEventPointer none(nullptr);
    // The grab event carries the limb index, while the throw event in ReleaseBookkeeping carries
    // pickedPart instead.
    GameEventInt held(limb);
    GameEvents::Broadcast3(kEventGrabbed, &name, &none, &held);
    reactionState = kPose;
    if (CharacterEntity* entity = CharacterEntity::GetWorldEntity())
        EntityWaypointManager::StopMonitoringEntity(*entity);
}

CharacterGrabInteraction::~CharacterGrabInteraction()
{
    // The records are members of this object, so the camera and any list still linking them must
    // let go before their memory goes away. The links are tested after the camera has had its
    // turn, because a link without a list needs no removal.
    RemoveFrameTarget(GetCamera(), &frameTarget);
    GetCamera().RemoveFrameTarget(&hotspotFrameTarget);
    if (hotspotFrameTarget.targetLink.list)
        hotspotFrameTarget.targetLink.list->Remove(&hotspotFrameTarget.targetLink);
    if (hotspotFrameTarget.primaryLink.list)
        hotspotFrameTarget.primaryLink.list->Remove(&hotspotFrameTarget.primaryLink);
    // Covers a grab destroyed without OnTouchEnded or End. Clearing the flag with the decrement
    // keeps the shared count from dropping twice for one grab.
    if (m_counted) {
        m_counted = false;
        --s_liveCount;
    }
    if (grabInterest)
        m_game.UnregisterGrabInterest(grabInterest);
    grabInterest = 0;
    GameEvents::Broadcast(kEventGrabDestroyed, nullptr, 0);
}

// Chooses the rig part, measures how far the finger is from its centre, then builds the handle and
// joint. Each early return leaves the grab alive but without a drag actor, and Update then returns
// at its first test.
void CharacterGrabInteraction::AttachToLimb(float k, float c, float ks, float cs)
{
    if (!character || !TumboQueries::HasBodyRig(*character))
        return;
    const char* name = IsKnownLimb(limb) ? kLimbDrives[limb].part : nullptr;
    if (limb == kSpine) {
        const QMP::Quat& q = character->GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
        // This is the z component of the hip's own z axis after rotation. An unturned hip (w = 1)
        // gives 1, and a half turn about y (y = 1) gives -1, so a negative value means the hip
        // faces the other way in depth and the spine is held from behind.
        const float e = q.w * q.w + q.z * q.z - q.x * q.x - q.y * q.y;
        if (e < 0.0f) {
            name = "spine_mid";
            spineFromBehind = true;
        }
    }
    // A rig whose trunk has no middle part of its own (the generated biped)
    // is held from behind by its chest, where the finger is, as from the
    // front: without it a hold on the back of a Tumbo turned away (a fight
    // facing into the screen) would hold nothing and never lift it. The
    // point held off the middle part's centre belongs to that part alone.
    const int32_t index = name ? TumboQueries::BodyRigPartOrNearestTrunkIndex(*character, name) : 0;
    const bool heldOffCentre = spineFromBehind && index == TumboQueries::BodyRigPartIndex(*character, name);
    if (index < 0) {
        std::fprintf(stderr, "CharacterGrabInteraction: the body's rig has no part \"%s\" for limb %d; nothing is held\n",
                     name, limb);
        return;
    }
    heldPartActor = TumboQueries::BodyRigPartActor(*character, index);
    QMP::Vector3 p;
    if (!TumboQueries::BodyRigPartPosition(*character, index, p) || !heldPartActor)
        return;
    const pp::Vec3 P(p.x, p.y, p.z);

    Vector4 o, d;
    // The finger's ray is cut with the plane at the part's depth; a ray parallel to that plane has
    // d.z of 0 and leaves the offset as it was. With o.z = 5, d.z = -1 and P.z = 0, t is 5. The
    // offset has no depth because both points lie in that plane.
    if (GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o, &d) && d.z != 0.0f) {
        const float t = (P.z - o.z) / d.z;
        grabOffset = Vector4(o.x + t * d.x - P.x, o.y + t * d.y - P.y, 0.0f, 0.0f);
    }
    // Shifted by one so that 0 stays free to mean "not held", which ReleaseBookkeeping writes: the
    // left hand gives 1, the spine 6.
    character->SetControlParameterByName("ControlParameters|BeingHeld", static_cast<float>(limb + 1));

    // The handle sits on the part unturned; the joint's frame on it takes
    // the part's turn, so the slerp drive holds the part as it was grabbed.
    GrabPlacement placement;
    placement.position[0] = P.x;
    placement.position[1] = P.y;
    placement.position[2] = P.z;
    float partPosition[3];
    BodyMotion::GetPose(heldPartActor, partPosition, placement.handleFrameRotation);
    if (heldOffCentre)
        placement.heldPoint[0] = -0.1f;
    GrabDrive drive;
    drive.stiffness = k;
    drive.damping = c;
    drive.slerp = true;
    drive.slerpStiffness = ks;
    drive.slerpDamping = cs;
    // Recovery is requested only once the joint exists; a failed creation returns before it.
    if (!GrabHandles::CreateDriven(heldPartActor, placement, kDragActorRadius, drive, dragActor, dragJoint))
        return;
    m_game.GetRoutines().RequestRecovery(0, limb, -1);
}

pp::RigidActor* CharacterGrabInteraction::GetDraggedActor()
{
    return GrabHandles::ActorOf(dragActor);
}

void CharacterGrabInteraction::GetDraggedVelocity(Vector4* out)
{
    // The velocity is that of the whole body's centre of mass, not of the held part, so a quick
    // flick of one limb does not by itself decide between a drop and a throw.
    if (!out)
        return;
    const QMP::Vector3 v = character ? TumboQueries::BodyRigCentreOfMassVelocity(*character) : QMP::Vector3();
    *out = Vector4(v.x, v.y, v.z, 0.0f);
}

void CharacterGrabInteraction::GetDraggedPosition(Vector4* out)
{
    if (!out)
        return;
    // Reads the hip of the game's player, not of the character member.
    Tumbo* first = m_game.GetPlayer();
    const QMP::Vector3 p = first ? first->GetJointTracker(Tumbo::kTrackerHip).GetPosition() : QMP::Vector3();
    *out = Vector4(p.x, p.y, p.z, 0.0f);
}

void CharacterGrabInteraction::ApplyForce(const Vector4& force)
{
    if (!character)
        return;
    // ApplyImpulse takes direction and size apart. A force of zero length gets a zero direction,
    // which avoids dividing by zero.
    const float length = Length3(force);
    const QMP::Vector3 direction = length > 0.0f ? QMP::Vector3(force.x / length, force.y / length, force.z / length)
                                                 : QMP::Vector3(0.0f, 0.0f, 0.0f);
    character->ApplyImpulse(direction, length, Tumbo::kWholeBody);
}

void CharacterGrabInteraction::SendRequest(const char* name)
{
    if (character)
        character->SendRequest(name, true);
}

void CharacterGrabInteraction::SendRequestUnless(const char* name, uint32_t flag)
{
    // The reaction machine calls this on every update; the flag test stops the request being sent
    // again once the network shows the wanted state.
    if (character && !character->HasFlag(AnimNetworkInstance::kAllFlags, flag))
        character->SendRequest(name, true);
}

void CharacterGrabInteraction::SetParameter(const char* name, float value)
{
    if (character)
        character->SetControlParameterByName(name, value);
}

void CharacterGrabInteraction::SetWriggle(float leftArm, float rightArm, float leftLeg, float rightLeg)
{
    SetParameter("ControlParameters|GrabbedWriggleLeftArmStrength", leftArm);
    SetParameter("ControlParameters|GrabbedWriggleRightArmStrength", rightArm);
    SetParameter("ControlParameters|GrabbedWriggleLeftLegStrength", leftLeg);
    SetParameter("ControlParameters|GrabbedWriggleRightLegStrength", rightLeg);
}

// Limits the target's offset from the attach point. One finger on a body whose hands hold nothing
// has the offset scaled evenly: (0.6, 0.8, 0) becomes (0.3, 0.4, 0). Otherwise height is kept
// first and the sideways part takes what is left.
pp::Vec3 CharacterGrabInteraction::LimitStretch(const pp::Vec3& s, int32_t fingers, int32_t handsHolding,
                                                bool* outLetGo)
{
    const float length = s.length();
    // Letting go is judged against the full 0.5 and not the tighter limit below. With two fingers
    // the limit is 0.5 / 1.75, about 0.286, so an offset of 0.4 is shortened while one of 0.6
    // releases the finger.
    if (outLetGo)
        *outLetGo = fingers >= 2 && length > kStretch;
    const float m = fingers < 2 ? kStretch : kStretch / (static_cast<float>(fingers) - 0.25f);
    if (!(length > m))
        return s;
    if (fingers < 2 && handsHolding < 1)
        return s * (m / length);
    // Height alone already uses up the limit, so the sideways part is dropped: with m = 0.5, (0.4,
    // 0.7, 0) becomes (0, 0.5, 0).
    if (std::fabs(s.y) > m)
        return pp::Vec3(0.0f, s.y > 0.0f ? m : -m, 0.0f);
    const float horizontal = std::sqrt(s.x * s.x + s.z * s.z);
    // Pythagoras gives the sideways room left beside the height. For two fingers and (0.3, 0.1,
    // 0), about 0.268 remains, so x shrinks to that and y stays 0.1. The max keeps rounding from
    // putting a negative number under the root.
    const float allowed = std::sqrt(std::max(m * m - s.y * s.y, 0.0f));
    const float scale = horizontal > 0.0f ? allowed / horizontal : 0.0f;
    return pp::Vec3(s.x * scale, s.y, s.z * scale);
}

// Nothing advances without a drag actor and a target pose, not even the state timer. The steps
// after that share T, so moving one changes what the later ones see.
void CharacterGrabInteraction::Update(float dt)
{
    pp::Transform T;
    if (!dragActor || !GetTargetPose(&T))
        return;
    stateTimer += dt;
    CharacterEntity* entity = CharacterEntity::GetWorldEntity();
    const float rootHeight = character ? character->GetRootPosition().y : 0.0f;
    // The hotspot request changes with the height of the root: above 0.5 it passes 3, above 0.1 up
    // to 0.5 it passes 2, and at 0.1 or lower no request is made.
    if (rootHeight > 0.5f)
        UpdateHotspot(0.4f, 3, nullptr, entity ? &entity->GetHotspots() : nullptr, 1);
    else if (rootHeight > 0.1f)
        UpdateHotspot(0.4f, 2, nullptr, entity ? &entity->GetHotspots() : nullptr, 1);

    Vector4 o, d;
    float stepX = 0.0f, stepY = 0.0f;
    if (GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o, &d) && d.z != 0.0f) {
        // The finger's point is taken at the target's present depth, so dragging changes x and y
        // here and leaves z to the later steps.
        const float t = (T.p.z - o.z) / d.z;
        const float x = o.x + t * d.x, y = o.y + t * d.y;
        // The steps are taken before the height floor and the stretch limit, so they measure how
        // far the finger asked to move. The reaction machine's "moving" input uses them.
        stepX = x - T.p.x;
        stepY = y - T.p.y;
        T.p.x = x;
        T.p.y = std::fmax(y, kMinimumTargetHeight);
    }

    // The attach point: the joint's frame on the held part.
    float attach[3];
    float partPosition[3];
    float partRotation[4];
    if (!GrabHandles::HeldPoint(dragJoint, attach, partPosition, partRotation))
        return;
    const pp::Transform partPose(pp::Vec3(partPosition[0], partPosition[1], partPosition[2]),
                                 pp::Quat(partRotation[0], partRotation[1], partRotation[2], partRotation[3]));
    const pp::Vec3 A(attach[0], attach[1], attach[2]);

    bool letGo = false;
    const int32_t hands =
        character ? static_cast<int32_t>(character->GetControlParameterByName("ControlParameters|NumHandsHolding")) : 0;
    // Limiting is relative to the attach point on the body, not to the last target. The count
    // includes this grab, so a lone finger passes 1.
    T.p = A + LimitStretch(T.p - A, s_liveCount, hands, &letGo);
    // Returning here keeps the overstretched target from being written to the drag actor or the
    // animation parameters.
    if (letGo) {
        Finish();
        return;
    }

    if (hands >= 1 && character) {
        // A hand pulled more than 0.6 from its shoulder lets go of what it
        // holds.
        const char* clavicles[2] = {"lf_clavicle", "rt_clavicle"};
        const int32_t trackers[2] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment};
        for (int side = 0; side < 2; ++side) {
            QMP::Vector3 shoulder;
            if (!TumboQueries::BoneWorldPosition(*character, clavicles[side], shoulder))
                continue;
            const QMP::Vector3& hand = character->GetJointTracker(trackers[side]).GetPosition();
            const float dx = shoulder.x - hand.x, dy = shoulder.y - hand.y, dz = shoulder.z - hand.z;
            // Compares squares, 0.36 being 0.6 squared: a hand off by 0.5 and 0.4 on two axes
            // gives 0.41 and lets go. A missing clavicle skips that side alone.
            if (dx * dx + dy * dy + dz * dz > 0.36f)
                SendRequest("HoldRelease");
        }
    }

    if (currentHotspot) {
        EaseDepthToHotspot(dt, T.p.z);
        const float* h = currentHotspot->position;
        GetCamera().FramePoint(&hotspotFrameTarget, Vector4(h[0], h[1], h[2], 1.0f));
    } else if (character && character->IsOnGround()) {
        // Without a hotspot, a body on the ground can still be moved in depth. The screen distance
        // between the finger and the held part decides by how much.
        const pp::Vec3 part = HeldPartPose(partPose).p;
        Vector4 pixels;
        const float height = GetCamera().GetViewportHeight();
        if (height > 0.0f && GetCamera().WorldToScreenPixels(Vector4(part.x, part.y, part.z, 1.0f), &pixels)) {
            // The gap is a share of the viewport height, so it does not depend on resolution. At
            // 0.1 or less nothing is added, 0.2 adds 0.1 metres and 0.3 or more adds the full 0.2.
            const float u = (currentPixelPosition.y - pixels.y) / height;
            if (u > 0.1f) {
                T.p.z += 0.2f * std::clamp((u - 0.1f) / 0.2f, 0.0f, 1.0f);
            } else if (std::fabs(character->GetTorsoUprightness()) < 0.5f && (limb == kHead || limb == kSpine)) {
                // For a body held by the head or spine with its torso neither upright nor upside
                // down, a small depth step is added while the hip is more than 0.2 above the mean
                // ankle height.
                const QMP::Vector3& hip = character->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
                const float ankles = 0.5f * (character->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y +
                                             character->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
                if (hip.y > ankles + 0.2f)
                    T.p.z += 0.05f;
            }
        }
    }
    // UpdateHotspot ran earlier in this update, so a hotspot that is gone by now must not stay
    // framed.
    if (!currentHotspot)
        GetCamera().RemoveFrameTarget(&hotspotFrameTarget);
    // Comes after the hotspot and ground steps so that the constraints see the depth those steps
    // chose.
    ApplyConstraints(T, HeldPartPose(partPose));

    // A moving finger draws the part onto itself within a few frames.
    const float mv = std::sqrt(frameMovement.x * frameMovement.x + frameMovement.y * frameMovement.y +
                               frameMovement.z * frameMovement.z + frameMovement.w * frameMovement.w);
    const float offsetLength = Length3(grabOffset);
    if (offsetLength > 0.0f) {
        // A frame movement of 0.03 or more takes 0.1 off the offset, half of that takes 0.05, and
        // a still finger takes nothing. An offset of 0.25 therefore lasts three fast updates:
        // 0.15, 0.05, 0. The max stops it from passing zero and growing on the other side.
        const float shrunk = std::max(offsetLength - 0.1f * std::clamp(mv / 0.03f, 0.0f, 1.0f), 0.0f);
        const float scale = shrunk / offsetLength;
        grabOffset = Vector4(grabOffset.x * scale, grabOffset.y * scale, grabOffset.z * scale, 0.0f);
    }
    // Taking the offset away keeps the part where it was grabbed beside the finger, instead of
    // jumping its centre under it.
    T.p = T.p - pp::Vec3(grabOffset.x, grabOffset.y, grabOffset.z);

    if (character && !character->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION)) {
        const pp::Vec3 gap = A - T.p;
        // The second test is a squared distance, so a target about 0.22 metres from the attach
        // point causes a reaction even while the finger rests.
        if (mv > 0.005f || gap.x * gap.x + gap.y * gap.y + gap.z * gap.z > 0.05f) {
            SendRequest("React");
            // Zero means no interest is registered, which keeps one grab from registering again on
            // later updates. End and the destructor give it back.
            if (limb != kHead && limb != kSpine && grabInterest == 0)
                grabInterest = m_game.RegisterGrabInterest(dragActor);
        }
    }
    SetTargetPose(T);
    if (character)
        character->SetControlParameterVector3ByName("ControlParameters|GrabbedTarget",
                                                    QMP::Vector3(T.p.x, T.p.y, T.p.z));

    // Without a character the defaults stand: upright, not moving and not on the ground.
    ReactionInputs in;
    if (character) {
        const QMP::Vector3& l = character->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
        const QMP::Vector3& r = character->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
        const QMP::Vector3& spine = character->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        const float ux = spine.x - 0.5f * (l.x + r.x), uy = spine.y - 0.5f * (l.y + r.y),
                    uz = spine.z - 0.5f * (l.z + r.z);
        const float ul = std::sqrt(ux * ux + uy * uy + uz * uz);
        // Gives 1 for a body standing over its ankles, about 0 for one lying flat and -1 for one
        // upside down.
        in.up = ul > 0.0f ? uy / ul : 0.0f;
        const QMP::Vector3& hv = character->GetJointTracker(Tumbo::kTrackerHip).GetVelocity();
        // Both limits are squares: a finger step over about 0.12 metres, or a hip speed over about
        // 1.6 metres per second.
        in.moving = stepX * stepX + stepY * stepY > 0.015f || hv.x * hv.x + hv.y * hv.y + hv.z * hv.z > 2.5f;
        in.onGround = character->IsOnGround();
        in.groundTime = character->GetControlParameterByName("ControlParameters|OnGroundTime");
        in.torsoUpY = character->GetTorsoUprightness();
        const QMP::Quat& hipQ = character->GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
        const QMP::Quat& spineQ = character->GetJointTracker(Tumbo::kTrackerSpineHi).GetOrientation();
        in.lyingTilt = 0.5f * (Rotate(hipQ, 0.0f, 0.0f, 1.0f).y + Rotate(spineQ, 1.0f, 0.0f, 0.0f).y);
    }
    RunReactionMachine(in);

    frameTarget.interaction = this;
    GetCamera().FrameHeld(&frameTarget, nullptr);
    // Runs last, once the target and reaction of this update are settled.
    CreateInteractionFromParent();
}

pp::Transform CharacterGrabInteraction::HeldPartPose(const pp::Transform& fallback) const
{
    float position[3];
    float rotation[4];
    // Update passes the pose it read through the joint as the fallback, so the camera and
    // constraint steps still have a pose to work from.
    if (!BodyMotion::GetPose(heldPartActor, position, rotation))
        return fallback;
    return pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                         pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3]));
}

// Transitions come first, then the override for several fingers. The blend weights are worked out
// after both, so a state entered with its timer at 0 starts without strength. The step of the
// resulting state runs in the same call.
void CharacterGrabInteraction::RunReactionMachine(const ReactionInputs& in)
{
    // Tested ahead of the ground rule below, which would otherwise claim a resting body for free
    // fall. An up value under 0.35 means the body is within about 20 degrees of flat.
    if (!in.moving && in.groundTime > 0.5f && std::fabs(in.up) < 0.35f && reactionState != kLying) {
        reactionState = kLying;
        stateTimer = 0.0f;
    } else if (in.moving) {
        // Movement also ends lying. The timer is reset on every moving update, so free fall counts
        // its one second from when the movement stops.
        reactionState = kFreeFall;
        stateTimer = 0.0f;
    } else if (in.onGround && reactionState != kLying) {
        reactionState = kFreeFall;
        stateTimer = 0.0f;
    } else if (!in.onGround && reactionState == kHangingByAnkle && in.torsoUpY > -0.75f) {
        reactionState = kFreeFall;
        stateTimer = 0.0f;
    }
    // Resetting the timer on each update keeps kNoPose from reaching its five seconds, so no new
    // pose is chosen while two or more grabs live.
    if (s_liveCount >= 2) {
        reactionState = kNoPose;
        stateTimer = 0.0f;
    }
    // The weight w rises over the first second and then stays at 1. The envelope rises and falls
    // over three seconds: 0.5 at 0.75 s, 1 at 1.5 s, 0.5 again at 2.25 s and 0 from 3 s on.
    const float w = std::min(stateTimer, 1.0f);
    float envelope = 2.0f * stateTimer / 3.0f;
    if (envelope > 1.0f)
        envelope = 2.0f - envelope;
    envelope = std::clamp(envelope, 0.0f, 1.0f);
    switch (reactionState) {
    case kFreeFall:
        SendRequestUnless("Ungrabbed", GRABBEDFREEFALL);
        if (stateTimer >= 1.0f) {
            reactionState = kNoPose;
            // Starting the timer at a random point varies the pause: 0 to 3 seconds are already
            // used up, which leaves 2 to 5 before the next choice.
            stateTimer = 3.0f * random();
        }
        break;
    case kPose:
        SendRequestUnless("Grabbed", GRABBEDPOSE);
        if (stateTimer >= 2.3f) {
            reactionState = kNoPose;
            stateTimer = 3.0f * random();
            break;
        }
        // Keeps the index inside the five entries below; kSpine is 5 and would read past them. The
        // head's entry is there to hold its place.
        if (limb == kLeftHand || limb == kRightHand || limb == kLeftAnkle || limb == kRightAnkle) {
            const float animation[] = {4.0f, 5.0f, 0.0f, 1.0f, 3.0f};
            SetParameter("ControlParameters|GrabAnimation", animation[limb]);
        }
        SetWriggle(w, w, w, w);
        break;
    case kNoPose:
        SendRequestUnless("GrabbedNoPose", GRABBEDNOPOSE);
        if (stateTimer >= 5.0f)
            ChooseFromNoPose();
        break;
    case kHangingByAnkle:
        SendRequestUnless("Grabbed", GRABBEDPOSE);
        // ChooseFromNoPose enters with up to 5 seconds already counted, so the hang lasts 15 to 20
        // seconds if nothing interrupts it.
        if (stateTimer >= 20.0f) {
            reactionState = kPose;
            SendRequest("Ungrabbed");
            stateTimer = random();
            break;
        }
        if (limb == kLeftAnkle) {
            SetParameter("ControlParameters|GrabAnimation", 0.0f);
            SetWriggle(w, w, 0.0f, 0.2f * w);
        } else if (limb == kRightAnkle) {
            SetParameter("ControlParameters|GrabAnimation", 2.0f);
            SetWriggle(w, w, 0.2f * w, 0.0f);
        }
        break;
    case kWriggle:
        SendRequestUnless("GrabbedWriggle", GRABBEDWRIGGLE);
        // The held limb gets no strength, and the others follow the envelope, ending at 0 as the
        // three seconds run out.
        SetWriggle(limb == kLeftHand ? 0.0f : envelope, limb == kRightHand ? 0.0f : envelope,
                   limb == kLeftAnkle ? 0.0f : envelope, limb == kRightAnkle ? 0.0f : envelope);
        if (stateTimer >= 3.0f) {
            reactionState = kNoPose;
            stateTimer = 5.0f * random();
        }
        break;
    case kReach:
        SendRequestUnless("GrabbedReach", GRABBEDREACH);
        if (stateTimer >= 5.0f) {
            reactionState = kNoPose;
            // A draw above about 0.71 puts the timer past five seconds at once, so an undisturbed
            // kNoPose makes its next choice on the following update.
            stateTimer = 7.0f * random();
        }
        break;
    case kHeadWriggle:
        SendRequestUnless("GrabbedHead", GRABBEDHEAD);
        SetParameter("ControlParameters|GrabbedWriggleLeftLegStrength", envelope);
        SetParameter("ControlParameters|GrabbedWriggleRightLegStrength", envelope);
        if (stateTimer >= 3.0f) {
            reactionState = kNoPose;
            stateTimer = 5.0f * random();
        }
        break;
    case kLying:
        SendRequestUnless("Grabbed", GRABBEDPOSE);
        SetParameter("ControlParameters|GrabAnimation", in.lyingTilt <= -0.15f ? 7.0f : 6.0f);
        // A hold by the head or spine writes no strengths here, so the values set earlier remain.
        if (limb == kLeftHand)
            SetWriggle(0.0f, w, w, w);
        else if (limb == kRightHand)
            SetWriggle(w, 0.0f, w, w);
        else if (limb == kLeftAnkle || limb == kRightAnkle)
            SetWriggle(w, w, 0.0f, 0.0f);
        break;
    default:
        break;
    }
}

// Each test makes its own draw, and the draw comes before the limb check, so a failed limb check
// still uses one up. With even draws an ankle hangs in 1/2 of cases, poses in 1/4, reaches in 1/8
// and wriggles in 1/8. A spine held from behind can only wriggle.
void CharacterGrabInteraction::ChooseFromNoPose()
{
    const bool ankle = limb == kLeftAnkle || limb == kRightAnkle;
    const bool hand = limb == kLeftHand || limb == kRightHand;
    if (random() > 0.5f && ankle) {
        reactionState = kHangingByAnkle;
        stateTimer = 5.0f * random();
    } else if (random() > 0.5f && (hand || ankle)) {
        reactionState = kPose;
        stateTimer = random();
    } else if (random() > 0.5f && (ankle || (limb == kSpine && !spineFromBehind))) {
        reactionState = kReach;
        stateTimer = 4.5f * random();
    } else if (random() > 0.5f && limb == kHead) {
        reactionState = kHeadWriggle;
        stateTimer = 0.0f;
    } else {
        reactionState = kWriggle;
        stateTimer = 0.0f;
    }
}

void CharacterGrabInteraction::CreateInteractionFromParent()
{
    const float length = Length3(frameMovement);
    const Vector4 n = length > 0.0f ? Vector4(frameMovement.x / length, frameMovement.y / length,
                                              frameMovement.z / length, frameMovement.w / length)
                                    : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // A reference to the member about to be assigned; the new vector is fully built from the old
    // values before the assignment replaces them.
    const Vector4& s = smoothedDirection;
    smoothedDirection =
        Vector4(0.2f * n.x + 0.8f * s.x, 0.2f * n.y + 0.8f * s.y, 0.2f * n.z + 0.8f * s.z, 0.2f * n.w + 0.8f * s.w);
    const Vector4 change(n.x - smoothedDirection.x, n.y - smoothedDirection.y, n.z - smoothedDirection.z,
                         n.w - smoothedDirection.w);
    // A steady direction lets the value decay by a fifth per update. A full reversal from a
    // settled direction gives a change of 1.6 and adds 0.32, so one turn is not enough to pass 0.8
    // from rest; it takes repeated shaking.
    jerk = 0.8f * jerk + 0.2f * std::sqrt(change.x * change.x + change.y * change.y + change.z * change.z +
                                          change.w * change.w);
    Tumbo* first = m_game.GetPlayer();
    // A lone grab on a body with fewer than two balloons must have the body on the ground before
    // shaking can tickle it; otherwise an airborne body qualifies too.
    const bool single =
        InteractionList::CountInteractionsOn(first) <= 1 && Balloon::CountAttachedBalloons(first, "") < 2;
    const bool onGround = character && character->IsOnGround();
    const bool shakable = limb == kHead || limb == kLeftAnkle || limb == kRightAnkle || limb == kSpine;
    if (jerk > 0.8f && (!single || onGround) && shakable)
        CreateFromParent<TickleInteraction>(*this, m_game);
}

// OnTouchEnded and End both come here, and m_counted lets the first call through and turns later
// ones away. While other grabs remain the body is still held, so the requests, parameters and
// events below wait for the last one.
void CharacterGrabInteraction::ReleaseBookkeeping()
{
    if (!m_counted)
        return;
    m_counted = false;
    --s_liveCount;
    if (s_liveCount > 0)
        return;
    // A pose this grab asked for in the frame the finger lifts would be
    // taken before the release (the network's state takes the first of its
    // pending requests and drops the rest as it moves on): the body would
    // be left in the held pose with no finger to let it go. The release is
    // the only request left standing.
    for (const char* pose : kHeldPoseRequests)
        if (character)
            character->SendRequest(pose, false);
    SendRequest("Released");
    SetParameter("ControlParameters|BeingHeld", 0.0f);
    Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    GetDraggedVelocity(&v);
    // Resumes the monitoring that the constructor stopped.
    if (CharacterEntity* entity = CharacterEntity::GetWorldEntity())
        EntityWaypointManager::StartMonitoringEntity(*entity);
    GameEventString name("Tumbo");
    GameEventPointer none(nullptr);
    // Squared speed against 16, so 4 metres per second and above is a throw: (3, 2, 2) gives 17
    // and throws, (3, 2, 1) gives 14 and drops.
    if (v.x * v.x + v.y * v.y + v.z * v.z >= kThrowSpeedSquared) {
        GameEventInt part(pickedPart);
        GameEvents::Broadcast3(kEventThrown, &name, &none, &part);
    } else {
        GameEvents::Broadcast2(kEventDropped, &name, &none);
    }
}

void CharacterGrabInteraction::OnTouchEnded()
{
    GrabInteraction::OnTouchEnded();
    ReleaseBookkeeping();
    if (character)
        character->SetInteractedFlag();
}

void CharacterGrabInteraction::End()
{
    RemoveFrameTarget(GetCamera(), &frameTarget);
    GetCamera().RemoveFrameTarget(&hotspotFrameTarget);
    if (grabInterest)
        m_game.UnregisterGrabInterest(grabInterest);
    // Zeroing the handle makes a second End, or the destructor after it, skip the unregistering.
    grabInterest = 0;
    ReleaseBookkeeping();
    GrabInteraction::End();
}
