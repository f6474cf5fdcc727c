/*
 * Lets the player move one world object at a time and put it down where it fits. StartPlacement
 * makes an object the selection and attaches the carrier; Update then turns it, keeps it in the
 * play area, draws it to the ground and lifts it off obstacles, until FinishPlacement,
 * CancelPlacement or OnObjectRemoved ends the mode. All calls share one state record. Its settled
 * flag is raised at each Update and lowered when ground or obstacles move the object, and it
 * decides whether a fixed object may be put down. Fixed objects are carried as movable copies and
 * re-made as fixed ones on release.
 */
#include "ObjectPlacement/ObjectPlacementManager.h"

#include "AIDirector.h"
#include "BodyCarrier.h"
#include "BodyMotion.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Camera/Camera.h"
#include "Character.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "InventoryManager.h"
#include "PhysicsBlueprint.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "SubScreenInventory.h"
#include "TavHashId.h"
#include "UICanvas.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavScreen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;

// An axis-aligned box in world space, with axes 0, 1 and 2 standing for x, y and z.
struct Box {
    float min[3] = {};
    float max[3] = {};
    float Centre(int axis) const { return 0.5f * (min[axis] + max[axis]); }
    float Size(int axis) const { return max[axis] - min[axis]; }
};

// Reset assigns a fresh State, so a field added here is reset too, provided it has a default
// value.
struct State {
    DynamicObject* selected = nullptr;
    bool active = false;
    BodyCarrier carrier;
    // True when neither the ground step nor an obstacle had to move the selection in the latest
    // Update.
    bool settled = true;
    // The last state reported to the inventory screen, kept so that only changes are sent.
    bool placeButtonEnabled = false;
    bool placeButtonShown = true;
    // The heading the selection is turning towards, in radians; the body itself may lag behind it.
    float yaw = 0.0f;
    // Handed to Destroy as 1 or 0 when an unplaced selection is removed.
    bool touched = false;
    bool startedFromWorld = false;
    // Not owned. OnObjectRemoved must clear it, since PlaceNewObject reads its position later.
    DynamicObject* lastStackable = nullptr;
    float pulsePhase = 0.0f;
};

State g;

Box BoundsOf(const DynamicObject* object)
{
    Box box;
    object->GetWorldBounds(box.min, box.max);
    return box;
}

const DynamicObjectSpecification* SpecOf(const DynamicObject* object)
{
    return object ? object->GetSpecification() : nullptr;
}

bool Stackable(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = SpecOf(object);
    return spec && spec->placement.stackable;
}

// An object without a specification counts as movable, whereas Stackable treats it as not
// stackable.
bool CanMove(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = SpecOf(object);
    return !spec || spec->placement.canMove;
}

bool RootIsStatic(const DynamicObject* object)
{
    const pp::RigidActor* root = object && object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    return root && PhysicsEntity::IsActorStatic(root);
}

// The overlap of the six placement tests (the top side has a tolerance).
bool Overlaps(const Box& b, const Box& o)
{
    // The comparisons include equality, so boxes that only touch overlap. The tolerance also
    // counts a box hovering up to kRestHeight above the other's top.
    return b.max[0] >= o.min[0] && b.min[0] <= o.max[0] && b.max[1] >= o.min[1] &&
           b.min[1] <= o.max[1] + ObjectPlacementManager::kRestHeight && b.max[2] >= o.min[2] && b.min[2] <= o.max[2];
}

// The actor's pose as the object factory takes it; false without an actor.
bool RootPose(const pp::RigidActor* root, pp::Transform& out)
{
    float p[3];
    float q[4];
    // On failure out is left as it was.
    if (!BodyMotion::GetPose(root, p, q))
        return false;
    out = pp::Transform(pp::Vec3{p[0], p[1], p[2]}, pp::Quat{q[0], q[1], q[2], q[3]});
    return true;
}

void MoveCarrier(const pp::Vec3& offset)
{
    const float by[3] = {offset.x, offset.y, offset.z};
    g.carrier.MoveBy(by);
}

// The body and its carrier get the same offset, so they keep their relative position. Corrections
// to the selection should go through here and not move the body alone.
void MoveSelection(const pp::Vec3& offset)
{
    if (g.selected && g.selected->GetPhysics())
        g.selected->GetPhysics()->MoveBy(offset);
    MoveCarrier(offset);
}

// Kept outside the state record, so Reset does not detach the renderer. Without a target the
// highlight and hide calls do nothing.
ObjectPlacementManager::RenderTarget* g_render = nullptr;

void SetHighlight(const float colour[4])
{
    if (g.selected && g_render)
        g_render->SetHighlight(g.selected, colour);
}

void ClearHighlight()
{
    // White at full strength is the neutral colour that ends a highlight.
    static constexpr float kPlain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SetHighlight(kPlain);
}

void PulseHighlight()
{
    // The phase advances per call and not by elapsed time. Brightness runs from 1.0 to 1.35 and
    // repeats about every 31 updates, as the absolute sine has a period of pi.
    g.pulsePhase += 0.1f;
    const float b = 1.0f + 0.35f * std::fabs(std::sin(g.pulsePhase));
    // Red marks a fixed object that cannot be put down at present. Update calls this before it
    // raises the settled flag, so the colour reflects the previous frame's result.
    const bool red = !g.settled && ObjectPlacementManager::IsFixed(g.selected);
    const float colour[4] = {b, red ? 0.0f : b, red ? 0.0f : b, 1.0f};
    SetHighlight(colour);
}

void ReleaseCarrier()
{
    g.carrier.Release();
}

void CreatePlacementActor()
{
    pp::RigidActor* root = g.selected && g.selected->GetPhysics() ? g.selected->GetPhysics()->GetRootActor() : nullptr;
    g.carrier.Create(PhysicsBuildContext::FromEngine(), root);
}

void ClampToPlayArea()
{
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    if (!level || !g.selected)
        return;
    const Box b = BoundsOf(g.selected);
    const float* mn = level->playAreaMin;
    const float* mx = level->playAreaMax;
    float dx = 0.0f;
    // Only one side is corrected per pass, the minimum first. With a left limit of -5 and an edge
    // at -5.5 the object moves by 0.5.
    if (b.min[0] < mn[0])
        dx = mn[0] - b.min[0];
    else if (b.max[0] > mx[0])
        dx = mx[0] - b.max[0];
    // kMaxZ and the specification's constraint limit the object's centre, so half the depth is
    // added to get a limit for its front face. A constraint of 2 and a depth of 1 give 2.5.
    const float halfDepth = 0.5f * b.Size(2);
    float zMax = std::min(mx[2], ObjectPlacementManager::kMaxZ + halfDepth);
    const DynamicObjectSpecification* spec = SpecOf(g.selected);
    if (spec && spec->placement.constrainedOnZ)
        zMax = std::min(zMax, spec->placement.zConstraint + halfDepth);
    // The limit never leaves less room than the object's depth, or the two Z corrections would
    // push it back and forth. With a minimum of 0, a depth of 4 and a constraint of 1, the limit
    // rises from 3 to 4.
    zMax = std::max(zMax, mn[2] + b.Size(2));
    float dz = 0.0f;
    if (b.min[2] < mn[2])
        dz = mn[2] - b.min[2];
    else if (b.max[2] > zMax)
        dz = zMax - b.max[2];
    if (dx != 0.0f || dz != 0.0f)
        MoveSelection(pp::Vec3{dx, 0.0f, dz});
}

Tumbo* Player()
{
    // Null when there is no player character or when it is not a Tumbo.
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

void LiftAboveTumbo(DynamicObject* object)
{
    if (!object)
        return;
    Tumbo* tumbo = Player();
    if (!tumbo)
        return;
    QMP::Vector3 h;
    QMP::Vector3 e;
    tumbo->GetHipPositionAndExtents(h, e);
    const Box b = BoundsOf(object);
    const float hip[3] = {h.x, h.y, h.z};
    const float ext[3] = {e.x, e.y, e.z};
    bool overlap = true;
    // Extents are full sizes, hence the halves. The comparisons are strict, so an object that just
    // touches the hip box is not lifted.
    for (int i = 0; i < 3; ++i)
        overlap = overlap && b.max[i] > hip[i] - 0.5f * ext[i] && b.min[i] < hip[i] + 0.5f * ext[i];
    if (overlap) {
        // The lift brings the object's bottom to the top of the hip box: a hip at 1.0 with a
        // height of 0.6 and a bottom at 0.2 give 1.1.
        const float lift = (hip[1] + 0.5f * ext[1]) - b.min[1];
        if (object->GetPhysics())
            object->GetPhysics()->MoveBy(pp::Vec3{0.0f, lift, 0.0f});
        // The carrier belongs to the selection, so it must not move when another object is lifted.
        // PlaceNewObject may pass an object that did not become the selection.
        if (object == g.selected)
            MoveCarrier(pp::Vec3{0.0f, lift, 0.0f});
    }
    // Done whether or not the boxes overlapped, with a range of 0 for an object without physics.
    const float radius = object->GetPhysics() ? object->GetPhysics()->GetBoundingRadius() : 0.0f;
    Entity::MoveCharacterToRange(object, radius);
}

// Most objects stand nowhere near the selection: the box of their actors'
// reaches holds their bounds and is kept until one of them moves, so their
// shapes are visited only when it overlaps.
bool ReachOverlaps(const Box& b, const DynamicObject* o)
{
    const PhysicsEntity* physics = o->GetPhysics();
    if (!physics)
        return false; // no bounds, nothing to meet
    const pp::Bounds& r = physics->GetReachBounds();
    // The tolerance must match the one in Overlaps; a narrower test here would drop real obstacles
    // before their shapes are examined.
    return b.max[0] >= r.minimum.x && b.min[0] <= r.maximum.x && b.max[1] >= r.minimum.y &&
           b.min[1] <= r.maximum.y + ObjectPlacementManager::kRestHeight && b.max[2] >= r.minimum.z &&
           b.min[2] <= r.maximum.z;
}

// The walk of the obstacles: every lift puts the bottom more than the
// tolerance above that obstacle, so the walk ends.
Box LiftAboveObstacles(bool placementFilter)
{
    Box b = BoundsOf(g.selected);
    // The search starts again after each move, because the new position may meet an object that
    // was already passed.
    for (bool restart = true; restart;) {
        restart = false;
        for (DynamicObject* o : DynamicObject::GetAllObjects()) {
            // The filter is on for the frame update and off when a new object first appears.
            // Without it destroyed and immovable objects count as obstacles too, and no stack
            // alignment is done.
            if (!o || o == g.selected || (placementFilter && o->IsDestroyed()))
                continue;
            if (!ReachOverlaps(b, o))
                continue;
            // An object that may not be moved is an obstacle only if its body is static; an
            // immovable object with a moving body is ignored.
            if (placementFilter && !CanMove(o) && !RootIsStatic(o))
                continue;
            const Box ob = BoundsOf(o);
            if (!Overlaps(b, ob))
                continue;
            g.settled = false;
            // Measured from the obstacle's top to the selection's bottom: a top at 1.0 and a
            // bottom at 0.4 give 0.6 plus the rest height and the gap. The gap is what takes the
            // box past the inclusive test in Overlaps.
            const float lift = ob.max[1] + ObjectPlacementManager::kRestHeight + ObjectPlacementManager::kStackGap -
                               b.min[1];
            pp::Vec3 move{0.0f, lift, 0.0f};
            if (placementFilter && Stackable(g.selected) && Stackable(o)) {
                const QMP::Vector3 at = o->GetPosition();
                const float ddx = at.x - b.Centre(0);
                const float ddz = at.z - b.Centre(2);
                // Two stackable objects whose centres are close enough horizontally are lined up,
                // so that the upper one sits squarely on the lower.
                if (std::sqrt(ddx * ddx + ddz * ddz) < ObjectPlacementManager::kStackRadius) {
                    move.x = ddx;
                    move.z = ddz;
                }
            }
            MoveSelection(move);
            // The box is stale after the move and must be read again before the next comparison.
            b = BoundsOf(g.selected);
            restart = true;
            break;
        }
    }
    return b;
}

void UpdatePlaceButton(const Box& b)
{
    const bool enabled = ObjectPlacementManager::CanPlaceSelected();
    // The inventory screen is told only when the answer changes, not on each frame.
    if (enabled != g.placeButtonEnabled) {
        g.placeButtonEnabled = enabled;
        if (enabled)
            SubScreenInventory::PlaceItemEnable();
        else
            SubScreenInventory::PlaceItemDisable();
    }
    // Under a full-screen interface the enabled state is still kept current, but the button is not
    // repositioned.
    if (UICanvas::IsFullScreenUIActive())
        return;
    // The anchor sits 0.2 above the centre of the object's underside.
    const Vector4 anchor(b.Centre(0), b.min[1] + 0.2f, b.Centre(2), 1.0f);
    int32_t pixels[2];
    if (!ObjectPlacementManager::PlaceButtonPixels(CameraManager::GetRegistry().mainCamera, anchor,
                                                   static_cast<float>(TavScreen::GetWidth()),
                                                   static_cast<float>(TavScreen::GetHeight()), pixels)) {
        // Behind the camera the anchor has no place on the screen: the
        // button goes until it has one again.
        if (g.placeButtonShown) {
            g.placeButtonShown = false;
            g.placeButtonEnabled = false;
            SubScreenInventory::PlaceItemDisable();
        }
        return;
    }
    g.placeButtonShown = true;
    SubScreenInventory::PlaceUpdate(pixels[0], pixels[1]);
}

void ReturnToInventory(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = SpecOf(object);
    UserProfile* profile = ProfileManager::GetProfile();
    // Only an object with a shop id can go back; without one, or without a profile or inventory,
    // nothing is added.
    if (spec && !spec->shop.id.IsEmpty() && profile && profile->inventory)
        profile->inventory->AddItemToInventory(spec->shop.id, 1, 1);
}

DynamicObject* CreateAt(DynamicObjectSpecification* spec, const pp::Transform& transform, bool placementBuild)
{
    // The flag is global and read while the object is being built, so it is raised for this one
    // creation and lowered at once. Left up, it would affect objects created later.
    PlacementBuildFlag = placementBuild;
    DynamicObject* object = DynamicObject::CreateFromSpecification(spec, transform);
    PlacementBuildFlag = false;
    return object;
}

bool SpecIsFixed(const DynamicObjectSpecification* spec)
{
    const PhysicsBlueprint* blueprint = spec ? spec->physicsBlueprint : nullptr;
    const PhysicsActorBlueprint* root = blueprint ? blueprint->GetTopActor() : nullptr;
    // Fixedness is read from the blueprint, where a negative density on the top actor marks it,
    // and not from the live body. A movable copy of a fixed object is therefore still recognised
    // as fixed.
    return root && root->density < 0.0f;
}

void Hide(DynamicObject* object)
{
    if (object && g_render)
        g_render->Hide(object);
}

// Re-made from its object file where it is, Y lowered by the drop (not below 0),
// as an ordinary (fixed) object.
void RecreateSelected()
{
    pp::RigidActor* root = g.selected->GetPhysics() ? g.selected->GetPhysics()->GetRootActor() : nullptr;
    pp::Transform pose;
    // Without a root actor there is no pose to build from, so the present object stays selected.
    if (!RootPose(root, pose))
        return;
    pose.p.y = std::max(pose.p.y - ObjectPlacementManager::kFixedDrop, 0.0f);
    // The replacement is built while the old object still exists, since its specification comes
    // from there.
    DynamicObject* copy = CreateAt(g.selected->GetSpecification(), pose, false);
    Hide(g.selected);
    g.selected->Destroy(0);
    g.selected = copy;
}

// Returns false only for a fixed object that is not settled. The selection is then still set, and
// the caller must remove it.
bool ReleaseSelected()
{
    ClearHighlight();
    if (ObjectPlacementManager::IsFixed(g.selected)) {
        if (!g.settled)
            return false;
        RecreateSelected();
    }
    // Read after the fixed object has been re-made, so the name comes from the object that stays.
    // The event string lives only for this broadcast, so listeners must not keep its address.
    GameEventString id(g.selected->GetShopName());
    GameEvents::Broadcast1(ObjectPlacementManager::kEventPlaced, &id);
    // The next new stackable object will appear at this one's position.
    if (Stackable(g.selected))
        g.lastStackable = g.selected;
    g.selected = nullptr;
    return true;
}

// Forgets the selection without destroying it, so a caller that wants the object gone must do that
// first. The last stackable object, the yaw and the started-from-world flag are kept.
void EndMode()
{
    CameraManager::SetMainState(ObjectPlacementManager::kCameraPauseState);
    ReleaseCarrier();
    g.selected = nullptr;
    g.active = false;
    g.touched = false;
}

} // namespace

void ObjectPlacementManager::SetRenderTarget(RenderTarget* target)
{
    g_render = target;
}

float ObjectPlacementManager::WrapYaw(float yaw, float radians)
{
    // Shifting by pi before the remainder gives a result from -pi up to but not including pi. A
    // yaw of 3.0 turned by 0.5 becomes 3.5, which wraps to about -2.78.
    float wrapped = std::fmod(yaw + radians + kPi, 2.0f * kPi);
    // fmod keeps the sign of its first argument, so a turn past -pi leaves a negative remainder
    // that needs one more full circle.
    if (wrapped < 0.0f)
        wrapped += 2.0f * kPi;
    return wrapped - kPi;
}

float ObjectPlacementManager::GroundSnapStep(float bottom)
{
    const float e = kRestHeight - bottom;
    const float s = std::fabs(e);
    // Far from the rest height a quarter of the distance is covered per step; within 0.1 the share
    // grows as the distance shrinks. A distance of 0.05 gives 0.75 and a step of 0.0375; at 0.025
    // or less the whole distance is taken.
    const float k = s > 0.1f ? 0.25f : std::min(1.0f, 1.25f - s / 0.1f);
    const float r = e * k;
    // A step no larger than kStackGap becomes 0, which lets the object come to rest and count as
    // settled. The sign of the step is kept, so an object below the rest height rises.
    return std::fabs(r) > kStackGap ? r : 0.0f;
}

bool ObjectPlacementManager::PlaceButtonPixels(const Camera* camera, const Vector4& anchor, float width, float height,
                                               int32_t outPixels[2])
{
    Vector4 pixels;
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones. On failure outPixels is not written.
    if (!camera || !(width > 0.0f) || !(height > 0.0f) ||
        !CameraUtilities::WorldToScreenPixels(camera, anchor, width, height, &pixels))
        return false;
    // The limits apply to fractions of the screen, so they hold at any resolution. On a screen
    // 1000 wide, x = 40 is 0.04, is raised to 0.15 and gives 150.
    float x = pixels.x / width;
    float y = pixels.y / height;
    x = x < 0.15f ? 0.15f : std::min(x, 0.85f);
    y = y < 0.15f ? 0.15f : std::min(y, 0.9f);
    outPixels[0] = static_cast<int32_t>(x * width);
    outPixels[1] = static_cast<int32_t>(y * height);
    return true;
}

bool ObjectPlacementManager::IsFixed(const DynamicObject* object)
{
    return object && SpecIsFixed(object->GetSpecification());
}

void ObjectPlacementManager::Update(float)
{
    if (!g.selected)
        return;
    PulseHighlight();
    // Assumed true until the ground step or an obstacle below proves otherwise.
    g.settled = true;
    float carrierPosition[3];
    float carrierRotation[4];
    if (g.carrier.GetPose(carrierPosition, carrierRotation)) {
        const QMP::Quat current(carrierRotation[0], carrierRotation[1], carrierRotation[2], carrierRotation[3]);
        // A turn about the vertical axis only, so any tilt of the carrier is levelled out as well.
        // A yaw of pi/2 gives about (0, 0.707, 0, 0.707).
        const QMP::Quat target(0.0f, std::sin(0.5f * g.yaw), 0.0f, std::cos(0.5f * g.yaw));
        QMP::Quat turned;
        // Covers a fixed share of the remaining turn per call, so the object eases towards the yaw
        // set by RotateSelected.
        turned.slerp(current, target, kTurnFraction);
        const float turnedRotation[4] = {turned.x, turned.y, turned.z, turned.w};
        g.carrier.SetPose(carrierPosition, turnedRotation);
    }
    ClampToPlayArea();
    // Read after the clamp, which may just have moved the object.
    const Box b = BoundsOf(g.selected);
    const float snap = GroundSnapStep(b.min[1]);
    // An object resting on another is drawn down here and lifted again below on each frame, so it
    // stays unsettled. A fixed object therefore cannot be put down on top of something, while a
    // movable one can.
    if (snap != 0.0f) {
        MoveSelection(pp::Vec3{0.0f, snap, 0.0f});
        g.settled = false;
    }
    const Box placed = LiftAboveObstacles(true);
    LiftAboveTumbo(g.selected);
    // The button follows the box from the obstacle pass, before any lift above the player.
    UpdatePlaceButton(placed);
}

DynamicObject* ObjectPlacementManager::PlaceNewObject(const char* specName)
{
    return PlaceNewObject(DynamicObjectSpecification::FindByName(specName));
}

DynamicObject* ObjectPlacementManager::PlaceNewObject(DynamicObjectSpecification* spec)
{
    if (!spec)
        return nullptr;
    pp::Transform at;
    // A new stackable object starts exactly where the last one stands, and the obstacle pass below
    // raises it on top.
    if (spec->placement.stackable && g.lastStackable) {
        const QMP::Vector3 p = g.lastStackable->GetPosition();
        at.p = pp::Vec3{p.x, p.y, p.z};
    } else {
        const TumboPositioning positioning;
        const float depth = positioning.distanceMin[5];
        const float dx = positioning.distanceMin[6];
        const Camera* camera = CameraManager::GetRegistry().mainCamera;
        const float cx = camera ? camera->position.x : 0.0f;
        const float cz = camera ? camera->position.z : 0.0f;
        // Placed at ground level, offset from the camera in X and Z; a missing camera counts as
        // standing at the origin.
        at.p = pp::Vec3{cx + dx, 0.0f, cz - depth};
        const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
        // Held to the midpoint between the play area's minimum Z and the constraint at most: -4
        // and 2 give -1.
        if (spec->placement.constrainedOnZ && level)
            at.p.z = std::min(at.p.z, 0.5f * (level->playAreaMin[2] + spec->placement.zConstraint));
    }
    DynamicObject* object = CreateAt(spec, at, SpecIsFixed(spec));
    // The new object rises onto whatever stands where it appears.
    DynamicObject* previous = g.selected;
    // The obstacle pass works on the selection, so the new object is put there for its duration.
    // The previous selection must be back before StartPlacement, which has to release it and would
    // ignore an object already selected.
    g.selected = object;
    LiftAboveObstacles(false);
    g.selected = previous;
    object->PlayObjectAnimation("OBJECT_APPEAR");
    object->GetObjectWorld().SetEffectActive(object, "Gen-ObjectCreated", 1);
    StartPlacement(object);
    // Comes after StartPlacement so that the carrier exists and is lifted with the object.
    LiftAboveTumbo(object);
    return object;
}

void ObjectPlacementManager::StartPlacement(DynamicObject* object)
{
    if (!object || object == g.selected || !CanMove(object))
        return;
    // The carrier was created for the old selection's actor, so it goes before that object is
    // re-made or destroyed.
    ReleaseCarrier();
    ClearHighlight();
    if (g.selected && !ReleaseSelected()) {
        // An unsettled movable copy of a fixed object cannot stay in the
        // world: it goes, and its item back to the inventory.
        Hide(g.selected);
        g.selected->Destroy(g.touched ? 1 : 0);
        ReturnToInventory(g.selected);
        g.selected = nullptr;
    }
    // A static body cannot be carried, so a copy is built in its pose and the original removed.
    // The pointer the caller passed in is then no longer the selection; GetSelected gives the
    // current one.
    if (RootIsStatic(object)) {
        pp::Transform pose;
        RootPose(object->GetPhysics()->GetRootActor(), pose);
        DynamicObject* copy = CreateAt(object->GetSpecification(), pose, IsFixed(object));
        Hide(object);
        object->Destroy(0);
        object = copy;
    }
    g.selected = object;
    object->SetPlacementClearance(true);
    // Needs the selection set above, because it takes the actor from there.
    CreatePlacementActor();
    const QMP::Quat q = object->GetOrientation();
    // Starts from the object's own heading; with the previous object's yaw, Update would begin
    // turning it at once.
    g.yaw = q.getHeading();
    g.active = true;
    g.settled = true;
    CameraManager::SetMainState(kCameraPlacementState);
}

void ObjectPlacementManager::DragBy(const float offset[3])
{
    // Applies the offset unchecked; the play area, ground and obstacles are dealt with at the next
    // Update.
    if (g.selected && offset)
        MoveSelection(pp::Vec3{offset[0], offset[1], offset[2]});
}

bool ObjectPlacementManager::CanPlaceSelected()
{
    // A movable object can be put down even while unsettled. With nothing selected the answer is
    // also true.
    return g.settled || !IsFixed(g.selected);
}

bool ObjectPlacementManager::CanRotateSelected()
{
    const DynamicObjectSpecification* spec = SpecOf(g.selected);
    return !spec || spec->placement.canRotate;
}

void ObjectPlacementManager::RotateSelected(float radians)
{
    if (!g.selected)
        return;
    // Changes only the target, and Update does the turning. CanRotateSelected is not consulted
    // here, so the caller has to ask first.
    g.yaw = WrapYaw(g.yaw, radians);
    ObjectAudio::PlayEvent(&g.selected->GetAudio(), TavHashId("Rotate"), 0);
}

void ObjectPlacementManager::FinishPlacement()
{
    if (g.selected) {
        if (ReleaseSelected()) {
            ProfileSync::RequestSave();
        } else {
            // A fixed object that cannot be put down goes back to the
            // inventory, and the inventory's change is kept.
            Hide(g.selected);
            g.selected->Destroy(g.touched ? 1 : 0);
            ReturnToInventory(g.selected);
            ProfileSync::RequestSave();
        }
    }
    // Reached on each path, so the camera and the carrier are restored even when nothing was
    // selected.
    EndMode();
}

// Unlike FinishPlacement, this adds nothing to the inventory and requests no save.
void ObjectPlacementManager::CancelPlacement()
{
    if (g.selected)
        g.selected->Destroy(g.touched ? 1 : 0);
    EndMode();
}

void ObjectPlacementManager::OnObjectRemoved(DynamicObject* object)
{
    // Checked apart from the selection, because the last stackable object has usually been
    // released already.
    if (object && object == g.lastStackable)
        g.lastStackable = nullptr;
    if (!object || object != g.selected)
        return;
    // The object is already being removed, so the mode ends without destroying it here.
    EndMode();
}

void ObjectPlacementManager::Render() {}

bool ObjectPlacementManager::IsActive()
{
    return g.active;
}

bool ObjectPlacementManager::HasSelected()
{
    return g.selected != nullptr;
}

DynamicObject* ObjectPlacementManager::GetSelected()
{
    return g.selected;
}

DynamicObject* ObjectPlacementManager::GetLastStackable()
{
    return g.lastStackable;
}

float ObjectPlacementManager::GetYaw()
{
    return g.yaw;
}

bool ObjectPlacementManager::IsSettled()
{
    return g.settled;
}

const char* ObjectPlacementManager::GetSelectedItemId()
{
    // An empty string and not null when nothing is selected, so callers can compare the result
    // directly.
    return g.selected ? g.selected->GetShopName() : "";
}

const char* ObjectPlacementManager::GetSelectedSpecName()
{
    return g.selected ? g.selected->GetSpecificationName() : "";
}

void ObjectPlacementManager::SetTouched(bool touched)
{
    g.touched = touched;
}

void ObjectPlacementManager::SetStartedFromWorld(bool fromWorld)
{
    // Stays as set until the next call or Reset; ending the mode clears the touched flag but not
    // this one.
    g.startedFromWorld = fromWorld;
}

bool ObjectPlacementManager::WasStartedFromWorld()
{
    return g.startedFromWorld;
}

void ObjectPlacementManager::Reset()
{
    // The carrier is released before its record is overwritten. The selected object is not
    // destroyed, and the camera state is left alone.
    ReleaseCarrier();
    g = State{};
}
