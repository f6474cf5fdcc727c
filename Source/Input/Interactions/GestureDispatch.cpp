/*
 * Turns a finger's tap or hold into an interaction and hands it to the touch manager. Both paths
 * first serve placement mode, then find whether the character or an object lies under the finger,
 * and build the matching interaction through GetObjectInteraction or directly. What nothing claims
 * falls through to minigames, ground taps, balloons or the camera, in an order that differs
 * between taps and holds. A true result means the gesture was used, which can happen without an
 * interaction being installed. Permissions and the pause state are read once at the start of each
 * path.
 */
#include "GestureDispatch.h"
#include "RoutineKind.h"

#include "CharacterGrabInteraction.h"
#include "Interaction.h"
#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "InteractionList.h"
#include "BalloonInteraction.h"
#include "TrainingItemDragInteractions.h"
#include "StrokeInteraction.h"
#include "SwipeInteractions.h"
#include "TickleInteraction.h"
#include "ObjectDragInteraction.h"
#include "Character/Tumbo/Tumbo.h"
#include "ProdInteractions.h"
#include "TouchHitRecord.h"
#include "TouchManager.h"

#include "Routines/PlayerRoutines.h"
#include "BodyMotion.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameFlags.h"
#include "IceRink/IceRink.h"
#include "PunchBag/PunchBag.h"
#include "TavMemory.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace pp = platform::physics;

namespace {

// Radius of the sphere around each hand's attachment point that a finger's ray must cross.
constexpr float kHighFiveRadius = 0.2f;

bool Install(Interaction* interaction)
{
    // A null interaction gives false, so callers can pass a builder's result straight in and go on
    // to their fallback when nothing was built.
    if (!interaction)
        return false;
    TouchManager::AddExtendedTouchEvent(interaction);
    return true;
}

bool RayThrough(InteractionCamera::View& camera, const Vector4& pixel, InteractionRay* out)
{
    return camera.ScreenToWorldRay(pixel.x, pixel.y, &out->origin, &out->direction);
}

float Distance2(const Vector4& a, const Vector4& b)
{
    // Squared and without w; enough for telling which of two points is nearer, and it spares the
    // root.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A finger on either hand while the HighFive routine runs.
bool OnHighFiveHand(const Tumbo* tumbo, const PlayerRoutines& routines, const InteractionRay& ray)
{
    if (!tumbo || routines.GetCurrentRoutineKind() != RoutineKind::kHighFive)
        return false;
    const QMP::Vector3 left = tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition();
    const QMP::Vector3 right = tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition();
    return RayHitsSphere(ray, left.x, left.y, left.z, kHighFiveRadius) ||
           RayHitsSphere(ray, right.x, right.y, right.z, kHighFiveRadius);
}

// Whether a finger held on the top of the head strokes the Tumbo rather than
// lifting it: it stands on its feet following its animation, idling or
// stepping on its spot into the idle. A waiting Tumbo takes such a step now
// and then to keep its mark (the walk-through keeps it in front of the
// camera); the stroke begins as the step ends (StrokeInteraction asks for it
// until it plays). A walking Tumbo is picked up.
// The step's flags are read in the union: they are the source's or the
// destination's while the idle blends into the step or back.
bool StandsForAStroke(const Tumbo& tumbo)
{
    constexpr auto kAll = AnimNetworkInstance::kAllFlags;
    // Following the animation is required and locomotion rules the stroke out, whatever the idle
    // flags below say.
    if (!tumbo.HasFlag(kAll, FOLLOW_ANIMATION) || tumbo.HasFlag(kAll, LOCOMOTION))
        return false;
    return tumbo.HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) || tumbo.HasFlag(kAll, SHUFFLING) ||
           tumbo.HasFlag(kAll, TO_IDLE);
}

// The object's physics entity's root actor, when the object can be acted on.
bool HasRigidRoot(const DynamicObject* object)
{
    // Accepts a null object and answers false for it, as it does for one without physics or
    // without a root actor.
    const PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    return physics && physics->GetRootActor();
}

} // namespace

GestureDispatch::GestureDispatch(InteractionGame::World& game, InteractionBalloons::World& balloons)
    : m_game(game), m_balloons(balloons)
{
}

bool GestureDispatch::TapAllowed() const
{
    return m_game.GetPermissions().taps;
}

bool GestureDispatch::HoldAllowed() const
{
    return m_game.GetPermissions().holds;
}

void GestureDispatch::BeforeTap()
{
    m_game.BeforeTap();
}

// Tries the choices in order: the deflect minigame takes the hold outright, then the camera may
// claim it, and balloon mode comes last. False means nobody wanted the hold.
bool GestureDispatch::HoldFallback(ExtendedTouchEvent* touch)
{
    if (m_game.GetActiveMinigame() == kMinigameDeflect)
        return Install(TAV_NEW(Interaction::GetMemoryId()) DeflectSwipeInteraction(*touch, m_game));
    if (m_game.GetCamera().CreateInteraction(touch))
        return true;
    if (m_game.GetBalloonMode() == 1)
        return ProcessGestureForBalloonInteraction(touch);
    return false;
}

// Picks the interaction by object kind. Null means the object does not take this gesture, and both
// callers then carry on with their fallbacks. The order of the tests matters: balloons and the ice
// rink are served before the check for movable objects, animals before the switch on type.
Interaction* GestureDispatch::GetObjectInteraction(DynamicObject* object, const TouchHitRecord& record,
                                                   ExtendedTouchEvent* touch)
{
    if (!object || !touch)
        return nullptr;
    // Comes before the refusals below, so an object that may not be moved still learns of the tap.
    if (record.gestureKind == 0)
        object->OnTapped();
    // A balloon answers a tap by popping (above) and a hold by being carried
    // by its string, when it is full and no other finger has it.
    if (m_balloons.IsBalloon(object)) {
        // A balloon is refused when it is held already, whether through the object or through its
        // root actor. Taps leave here with null, since OnTapped has already run.
        const PhysicsEntity* physics = object->GetPhysics();
        const pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
        if (record.gestureKind != 1 || !m_balloons.CanBeCarried(object) ||
            InteractionList::IsObjectInteracted(object) || (root && InteractionList::IsActorHeld(BodyMotion::AsActor(root))))
            return nullptr;
        return TAV_NEW(Interaction::GetMemoryId()) BalloonGrabInteraction(*touch, object, m_balloons, m_game);
    }
    TavMemoryId* id = Interaction::GetMemoryId();
    const bool tap = record.gestureKind == 0;
    InteractionRay ray;
    // A failed ray is put back to its default, so that the prod interactions do not receive a
    // half-written one.
    if (tap && !RayThrough(m_game.GetCamera(), touch->currentPixelPosition, &ray))
        ray = InteractionRay();
    // A tap on the ice rink sends the skating character gliding to the
    // tapped point of the ice (or starts it skating), whether or not the
    // rink may be moved.
    if (tap && object->GetType() == DynamicObject::Type::kIceRink) {
        const float at[3] = {record.hitPoint.x, record.hitPoint.y, record.hitPoint.z};
        static_cast<IceRink*>(object)->OnTappedAt(at);
        return ObjectProdInteraction::Construct(*touch, record, ray, object, m_game);
    }
    // An object without a specification passes as movable. For the rest, canMove decides for taps
    // as well as holds.
    const DynamicObjectSpecification* spec = object->GetSpecification();
    if (spec && !spec->placement.canMove)
        return nullptr;
    if (m_game.IsAnimal(object))
        return tap ? static_cast<Interaction*>(AnimalProdInteraction::Construct(*touch, record, ray, object, m_game))
                   : TAV_NEW(id) AnimalDragInteraction(*touch, object, record, m_game);
    switch (object->GetType()) {
    case DynamicObject::Type::kPunchBag: {
        if (tap)
            return TAV_NEW(id) PunchBagProdInteraction(*touch, record, ray, object, m_game);
        // One held part is enough to refuse the whole bag, so a second finger cannot drag it by
        // another actor.
        const PhysicsEntity* physics = object->GetPhysics();
        if (physics)
            for (const auto& actor : physics->GetActorRecords())
                if (InteractionList::IsActorHeld(BodyMotion::AsActor(actor->actor)))
                    return nullptr;
        // The bag is dragged by its handle, whatever part the finger found:
        // held there, it swings on its chain below the finger.
        TouchHitRecord onHandle = record;
        // Changes go into the copy. If the object is no PunchBag or has no handle, the root actor
        // stands in for it.
        const auto* punchBag = dynamic_cast<const PunchBag*>(object);
        PhysicsActorRecord* handle = punchBag ? punchBag->GetHandleRecord() : nullptr;
        if (!handle && physics)
            handle = physics->GetRootActorRecord();
        // A finger already on the handle keeps its own hit point and shape. Otherwise the hit
        // moves to the handle's first shape, or to the actor's own position when it has no shapes.
        if (handle && handle != record.actorRecord) {
            PhysicsShapeRecord* shape = handle->shapes.empty() ? nullptr : handle->shapes.front().get();
            pp::Vec3 p;
            if (shape) {
                p = physics->GetWorldPosition(*shape);
            } else {
                float position[3];
                float rotation[4];
                BodyMotion::GetPose(handle->actor, position, rotation);
                p = pp::Vec3(position[0], position[1], position[2]);
            }
            onHandle.actorRecord = handle;
            onHandle.shapeRecord = shape;
            onHandle.hitPoint = Vector4(p.x, p.y, p.z, 1.0f);
        }
        return TAV_NEW(id) PunchBagDragInteraction(*touch, object, onHandle, m_game);
    }
    case DynamicObject::Type::kTrampoline:
        // A tap starts the trampoline minigame on it, unless that runs
        // already, something stands on the bed or the trampoline is worn
        // out (it breaks within seconds: the Tumbo would climb onto a
        // trampoline that goes from under it, and the training gives
        // nothing more); a tap and a hold both drag it.
        if (tap && m_game.GetActiveMinigame() != kMinigameTrampoline &&
            !m_game.GetRoutines().IsTrampolineOccupied(object) && !object->IsUsedUp())
            m_game.StartTrampolineMinigame(object);
        // Gesture kinds other than tap (0) and hold (1) get no drag.
        if (record.gestureKind != 0 && record.gestureKind != 1)
            return nullptr;
        return TAV_NEW(id) TrampolineDragInteraction(*touch, object, record, m_game);
    case DynamicObject::Type::kTool:
        // A tap on a tool yields null, so the tap path moves on to its minigame and ground checks.
        return tap ? nullptr : TAV_NEW(id) ToolDragInteraction(*touch, object, record, m_game);
    case DynamicObject::Type::kDummy:
        if (!tap)
            return TAV_NEW(id) DummyDragInteraction(*touch, object, record, m_game);
        // The tap both asks the routines for this dummy and prods it.
        m_game.GetRoutines().RequestDummy(object);
        return ObjectProdInteraction::Construct(*touch, record, ray, object, m_game);
    default:
        // The cast gives both arms of the conditional one common type, which two different
        // interaction classes would not have by themselves.
        return tap ? static_cast<Interaction*>(ObjectProdInteraction::Construct(*touch, record, ray, object, m_game))
                   : ObjectDragInteraction::Construct(*touch, object, record, 1, m_game);
    }
}

// Weighs three candidates: the character's limb, the object picked by the camera and the nearest
// custom grab point. The two object candidates are settled first and the winner is then compared
// with the limb. If the character wins, null is returned with the flag set, but the record still
// describes the object that lost.
DynamicObject* Interaction::FindTouchTarget(InteractionCamera::View& camera, const Vector4& position,
                                            bool* outCharacterHit, TouchHitRecord* record)
{
    InteractionCamera::TouchedLimb limb;
    bool character = camera.GetTouchedLimb(position.x, position.y, &limb);

    InteractionCamera::ObjectPick pick;
    auto* a = static_cast<Entity*>(camera.PickObject(position.x, position.y, record->gestureKind, &pick));
    TouchHitRecord recordA = *record;
    if (a) {
        recordA.hitPoint = pick.hitPoint;
        recordA.actorRecord = pick.actorRecord;
        recordA.shapeRecord = pick.shapeRecord;
    }
    TouchHitRecord recordB;
    // This record starts empty, unlike recordA, so the gesture kind must be copied: the whole
    // record may replace the caller's.
    recordB.gestureKind = record->gestureKind;
    DynamicObject* b = nullptr;
    InteractionRay ray;
    if (RayThrough(camera, position, &ray)) {
        const float origin[4] = {ray.origin.x, ray.origin.y, ray.origin.z, ray.origin.w};
        const float direction[4] = {ray.direction.x, ray.direction.y, ray.direction.z, 0.0f};
        CustomGrabPointResult result;
        b = CustomGrabPointManager::FindNearest(origin, direction, 1000.0f, &result);
        if (b) {
            recordB.actorRecord = result.actor;
            recordB.shapeRecord = result.shape;
            recordB.hitPoint = Vector4(result.position[0], result.position[1], result.position[2], 1.0f);
        }
    }
    // A picked entity that is not a DynamicObject drops out here, leaving the grab point, if there
    // is one, to win unopposed.
    auto* objectA = dynamic_cast<DynamicObject*>(a);
    Vector4 eye;
    const bool hasEye = camera.GetPosition(&eye);
    DynamicObject* winner = nullptr;
    if (objectA && b) {
        const Entity* ownerA = recordA.actorRecord && recordA.actorRecord->entity ? recordA.actorRecord->entity->GetOwner()
                                                                                  : nullptr;
        const Entity* ownerB = recordB.actorRecord && recordB.actorRecord->entity ? recordB.actorRecord->entity->GetOwner()
                                                                                  : nullptr;
        // On the same owner the grab point wins even when it is farther away, because it is the
        // more exact place to hold. Between different owners the nearer to the eye wins: a pick 2
        // metres off beats a grab point 3 metres off, as 9 is not below 4. Without an eye position
        // the pick wins.
        const bool bWins = ownerA == ownerB ||
                           (hasEye && Distance2(recordB.hitPoint, eye) < Distance2(recordA.hitPoint, eye));
        winner = bWins ? b : objectA;
        *record = bWins ? recordB : recordA;
    } else if (objectA) {
        winner = objectA;
        *record = recordA;
    } else if (b) {
        winner = b;
        *record = recordB;
    }
    if (winner && character) {
        // The limb must be strictly nearer to win. A tie, or a camera without a position, goes to
        // the object and clears the character flag.
        if (hasEye && Distance2(limb.hitPoint, eye) < Distance2(record->hitPoint, eye))
            winner = nullptr;
        else
            character = false;
    }
    if (outCharacterHit)
        *outCharacterHit = character;
    return winner;
}

// Moves the hit to the grab point that looks nearest to the finger, measured in screen pixels and
// not in world distance. Shapes marked grabbable and flagged locators compete together over the
// whole entity. With no candidate the record stays untouched and the result is false.
bool Interaction::SnapToNearestGrabPoint(InteractionCamera::View& camera, const ExtendedTouchEvent& touch,
                                         TouchHitRecord* record)
{
    PhysicsActorRecord* hit = record ? record->actorRecord : nullptr;
    PhysicsEntity* physics = hit ? hit->entity : nullptr;
    if (!physics)
        return false;
    float best = FLT_MAX;
    PhysicsActorRecord* bestActor = nullptr;
    void* bestShape = nullptr;
    pp::Vec3 bestPosition;
    const auto consider = [&](const pp::Vec3& p, PhysicsActorRecord* actor, void* shape) {
        Vector4 pixels;
        // A point that cannot be projected to the screen takes no part.
        if (!camera.WorldToScreenPixels(Vector4(p.x, p.y, p.z, 1.0f), &pixels))
            return;
        const float dx = pixels.x - touch.currentPixelPosition.x, dy = pixels.y - touch.currentPixelPosition.y;
        const float distance = dx * dx + dy * dy;
        // Strictly smaller, so the first of two equal points stays, and shapes are offered before
        // locators. With the finger at (100, 100), a point at (110, 100) scores 100 and one at
        // (103, 104) scores 25 and wins.
        if (distance < best) {
            best = distance;
            bestActor = actor;
            bestShape = shape;
            bestPosition = p;
        }
    };
    for (const auto& actor : physics->GetActorRecords())
        for (const auto& shape : actor->shapes)
            if (shape->IsGrabbable())
                consider(physics->GetWorldPosition(*shape), actor.get(),
                         actor->shapes.empty() ? nullptr : actor->shapes.front().get());
    // For a locator, the record's untyped shape pointer receives the locator itself. Code that
    // reads shapeRecord after snapping must allow for either kind.
    std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> locators;
    physics->GetShapeLocatorsWithFlags(locators, 1);
    for (const auto& [shape, locator] : locators)
        consider(physics->LocatorWorldPosition(*shape, *locator), shape->actor, locator);
    if (!bestActor)
        return false;
    record->actorRecord = bestActor;
    record->shapeRecord = bestShape;
    record->hitPoint = Vector4(bestPosition.x, bestPosition.y, bestPosition.z, 1.0f);
    return true;
}

// Character hits are settled completely inside their own branch, including the fallback; an object
// is tried only when the character was not hit.
bool GestureDispatch::CreateInteractionFromHoldGesture(ExtendedTouchEvent* touch)
{
    if (!touch)
        return false;
    TouchHitRecord record;
    record.gestureKind = 1;
    const bool paused = GameFlags::IsWorldPaused();
    const InteractionGame::Permissions permissions = m_game.GetPermissions();
    // While placing, the placement interaction has the first and only say: if none is made the
    // hold ends with false instead of trying the fallbacks.
    if (!paused && m_game.IsPlacing() && permissions.placement)
        return Install(m_game.GetPlacementInteraction(record, *touch));

    const Vector4 P = touch->currentPixelPosition;
    bool characterHit = false;
    DynamicObject* object = Interaction::FindTouchTarget(m_game.GetCamera(), P, &characterHit, &record);
    Tumbo* tumbo = m_game.GetPlayer();
    if (characterHit) {
        InteractionRay ray;
        RayThrough(m_game.GetCamera(), P, &ray);
        const int32_t kind = m_game.GetRoutines().GetCurrentRoutineKind();
        // Tested before the routine kinds and the grab permission, so a high five works even where
        // picking up the character is not permitted.
        if (OnHighFiveHand(tumbo, m_game.GetRoutines(), ray)) {
            if (paused)
                return HoldFallback(touch);
            return Install(TAV_NEW(Interaction::GetMemoryId()) HighFiveInteraction(*touch, ray, m_game));
        }
        // These routines swallow the hold: true is returned and no interaction is made.
        if (kind == RoutineKind::kSparring || kind == RoutineKind::kCustomize)
            return true;
        if (kind == RoutineKind::kBucketOnHead) {
            m_game.GetRoutines().CurrentRoutineHandlesGesture(touch);
            return true;
        }
        if (paused || !permissions.characterGrab)
            return HoldFallback(touch);
        InteractionCamera::TouchedLimb limb;
        // FindTouchTarget reports just that the character was hit, so the limb and its hit point
        // are asked for again here.
        if (!tumbo || !m_game.GetCamera().GetTouchedLimb(P.x, P.y, &limb))
            return HoldFallback(touch);
        Interaction* built = nullptr;
        // Index 2 is the head in CharacterGrabInteraction's limb order. The hit may lie up to 0.1
        // below the cowl: with the cowl at 1.2, a touch at 1.15 strokes and one at 1.05 picks the
        // character up.
        if (limb.limbIndex == 2 &&
            limb.hitPoint.y + 0.1f > tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition().y &&
            StandsForAStroke(*tumbo))
            built = TAV_NEW(Interaction::GetMemoryId()) StrokeInteraction(*touch, m_game);
        else
            built = TAV_NEW(Interaction::GetMemoryId())
                CharacterGrabInteraction(*touch, tumbo, limb.limbIndex, limb.partIndex, m_game);
        return Install(built) || HoldFallback(touch);
    }
    if (object) {
        // The result is not needed: when no grab point is found, the record keeps the place that
        // was touched.
        Interaction::SnapToNearestGrabPoint(m_game.GetCamera(), *touch, &record);
        if (paused || m_game.IsSubScreenOpen() || !HasRigidRoot(object))
            return HoldFallback(touch);
        if (Install(GetObjectInteraction(object, record, touch)))
            return true;
    }
    return HoldFallback(touch);
}

// Taps run through a longer chain than holds: the current routine, the character, the object, the
// minigame, the ground and at last the camera. A step that makes nothing lets the tap go on to the
// next, except where the code returns the installation's result directly.
bool GestureDispatch::CreateInteractionFromTapGesture(ExtendedTouchEvent* touch)
{
    if (!touch)
        return false;
    TouchHitRecord record;
    record.gestureKind = 0;
    const bool paused = GameFlags::IsWorldPaused();
    const InteractionGame::Permissions permissions = m_game.GetPermissions();
    if (!paused && m_game.IsPlacing() && permissions.placement)
        return Install(m_game.GetPlacementInteraction(record, *touch));

    const Vector4 P = touch->currentPixelPosition;
    m_game.ShowRipple(P.x, P.y);
    Tumbo* tumbo = m_game.GetPlayer();
    // The running routine is offered the tap before any target is looked for, so it can take taps
    // that land on nothing. The ripple has been shown by then, whoever uses the tap.
    if (tumbo && m_game.GetRoutines().CurrentRoutineHandlesGesture(touch))
        return true;
    bool characterHit = false;
    DynamicObject* object = Interaction::FindTouchTarget(m_game.GetCamera(), P, &characterHit, &record);
    if (characterHit && !paused) {
        InteractionRay ray;
        RayThrough(m_game.GetCamera(), P, &ray);
        if (OnHighFiveHand(tumbo, m_game.GetRoutines(), ray))
            return Install(TAV_NEW(Interaction::GetMemoryId()) HighFiveInteraction(*touch, ray, m_game));
        // Without the prod permission or a limb under the finger, the tap is not lost but
        // continues with the checks below.
        InteractionCamera::TouchedLimb limb;
        if (permissions.characterProd && m_game.GetCamera().GetTouchedLimb(P.x, P.y, &limb))
            return Install(TAV_NEW(Interaction::GetMemoryId()) TumboProdInteraction(
                *touch, ray, limb.limbIndex, limb.partIndex, limb.headSpot, m_game));
    }
    // The touched point is used as it is; unlike a hold, a tap does not snap to a grab point.
    if (object && !paused && permissions.objectTaps && !m_game.IsSubScreenOpen() && HasRigidRoot(object))
        if (Install(GetObjectInteraction(object, record, touch)))
            return true;
    const int32_t minigame = m_game.GetActiveMinigame();
    if (minigame != kMinigameNone && minigame != kMinigameDeflect &&
        minigame != kMinigameSkating) {
        Vector4 ground;
        // A tap on the ground outside the minigame's zone ends the minigame and is used up by
        // that. A ray that meets no ground aborts nothing.
        if (m_game.GetCamera().RaycastFromScreen(P.x, P.y, &ground) && !m_game.IsInMinigameZone(ground)) {
            m_game.AbortMinigame();
            return true;
        }
    }
    if (minigame == kMinigameDeflect)
        return Install(TAV_NEW(Interaction::GetMemoryId()) DeflectSwipeInteraction(*touch, m_game));
    if (!paused && permissions.groundTaps)
        return Install(TAV_NEW(Interaction::GetMemoryId()) GroundTapInteraction(*touch, m_game));
    return m_game.GetCamera().CreateInteraction(touch);
}

bool GestureDispatch::ProcessGestureForBalloonInteraction(ExtendedTouchEvent* touch)
{
    // Balloon placing is refused while the world is paused, before the item count is looked at, so
    // a pause cannot end the balloon mode.
    if (!touch || GameFlags::IsWorldPaused())
        return false;
    const char* balloonName = m_game.GetBalloonName();
    // With none of the chosen balloon left, the mode is closed and the hold is reported as unused.
    // A null name is counted as the red balloon.
    if (m_game.GetItemCount(balloonName ? balloonName : "balloon_red") < 1) {
        m_game.EndInteractiveMode();
        return false;
    }
    InteractionRay ray;
    if (!RayThrough(m_game.GetCamera(), touch->currentPixelPosition, &ray))
        return false;
    Vector4 position;
    // When the screen ray meets nothing in the world, the balloon starts from the ray's own
    // origin.
    if (!m_game.GetCamera().RaycastFromScreen(touch->currentPixelPosition.x, touch->currentPixelPosition.y, &position))
        position = Vector4(ray.origin.x, ray.origin.y, ray.origin.z, 1.0f);
    // Set for both sources, so the position is a point whatever the raycast left in w.
    position.w = 1.0f;
    // An installed balloon interaction is a success.
    return Install(TAV_NEW(Interaction::GetMemoryId()) BalloonInteraction(*touch, position, m_balloons, m_game));
}
