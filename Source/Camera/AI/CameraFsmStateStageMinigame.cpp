/*
 * Frames three training minigames by keeping view boxes up to date and adding or removing the
 * records that point at them in the camera module's framer. Initialise prepares a level-wide frame
 * target, Enter copies it into the active minigame's target, and Update moves the boxes before the
 * framer reads them. The dummy and trampoline stages also ask a private framer for a pose and
 * publish its depth into the minigame's target. Records hold pointers to boxes, so a box that
 * moves needs no new record. Update returns 0 on every path that does not defer to the base, whose
 * own result is also 0.
 */
#include "CameraFsmStateStageMinigame.h"

#include "CameraManager.h"
#include "Camera/Camera.h"
#include "Controllers/CameraControllerFramer.h"
#include "Interactions/Interaction.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLargestFloat = 3.4028235e38f;

// The nearest object with the label to a plane, by root position; strictly
// nearer objects only replace the best.
struct Nearest {
    // Must be set before the visit, because VisitNearest dereferences it unchecked.
    const CameraGameView* view = nullptr;
    Plane plane;
    float best = kLargestFloat;
    DynamicObject* object = nullptr;
};

// Keeps the running minimum in the context. The plane distance is signed, so its absolute value
// counts both sides alike: for distances -2, 1.5 and -1.5 the second object wins and the third,
// only equal, does not replace it. Objects without a root position are skipped.
void VisitNearest(DynamicObject* object, void* context)
{
    auto* nearest = static_cast<Nearest*>(context);
    Vector4 root;
    if (!nearest->view->GetObjectRootPosition(object, &root))
        return;
    const float distance = std::fabs(nearest->plane.GetDistance(root));
    if (distance < nearest->best) {
        nearest->best = distance;
        nearest->object = object;
    }
}

// Falls back to a default box while the registry has no manager frame target, so callers can read
// its corners without a null test.
Aabb LevelBox()
{
    const CameraFrameTarget* level = CameraManager::GetRegistry().managerFrameTarget;
    return level ? level->box : Aabb();
}

} // namespace

// ---- Dummy.

CameraFsmStateStageDummy* CameraFsmStateStageDummy::Create(const char* name, CameraFsm* fsm, CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageDummy(name, fsm, game);
    // Initialise runs on the finished object; called from the base constructor, it would not reach
    // this class's override.
    state->Initialise();
    return state;
}

// Covers a state destroyed without a Deinitialise call.
CameraFsmStateStageDummy::~CameraFsmStateStageDummy()
{
    ReleasePrivateFramer(&privateFramer);
}

bool CameraFsmStateStageDummy::Initialise()
{
    CameraFsmStateStage::Initialise();
    zoneBounds.widthFraction = 0.0f;
    zoneBounds.heightFraction = 0.125f;
    dummyBounds.widthFraction = 0.0f;
    dummyBounds.heightFraction = 0.125f;
    if (const Camera* camera = GetCamera())
        CameraManager::GetFrameTarget(*camera, 2.0f, 2.0f, LevelBox().min.z, &frameTarget);
    // The link points at a member, so the state must stay at one address while the link is in use.
    frameTargetLink.target = &frameTarget;
    privateFramer = CreatePrivateFramer();
    // The private framer gets only this record, on the same zoneBounds that Update moves, so its
    // pose depends on the zone's rim and not on the dummy or on a drag.
    CameraControllerFramer::AddFrameTarget(privateFramer, &privateRecord, &zoneBounds, 1);
    return true;
}

void CameraFsmStateStageDummy::Deinitialise()
{
    ReleasePrivateFramer(&privateFramer);
    CameraFsmStateStage::Deinitialise();
}

// The base must run first: it adds stageRecord on stageBounds, and the data pointer is redirected
// afterwards.
void CameraFsmStateStageDummy::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    if (privateFramer)
        privateFramer->fieldOfViewFraction = 0.95f;
    // The framer frames the zone's rim instead of the stage window.
    stageRecord.data = &zoneBounds;
    // A starting value for the whole box; Update later publishes copies that differ from it in
    // depth only.
    if (CameraFrameTarget* minigame = m_game.GetMinigameFrameTarget())
        *minigame = frameTarget;
}

// Measures sideways from the line of sight through the zone's centre, so a dummy far behind the
// centre can still win over one close beside it. Gives null when no labelled object has a root
// position.
DynamicObject* CameraFsmStateStageDummy::FindNearestDummy(const Camera& camera, const CameraGameView::Zone& zone)
{
    Nearest nearest;
    nearest.view = &m_game;
    nearest.plane = GetViewPlane(camera, zone.centre);
    m_game.ForEachObjectWithLabel("Dummy", VisitNearest, &nearest);
    return nearest.object;
}

int CameraFsmStateStageDummy::Update(float dt)
{
    const Camera* camera = GetCamera();
    CameraGameView& view = m_game;
    CameraControllerFramer* framer = GetFramer();
    CameraGameView::Zone zone;
    // Without a camera or a zone the records stay as the previous frame left them.
    if (!camera || !FindZoneInView(m_game, camera, &zone))
        return CameraFsmStateStage::Update(dt);

    const Vector4 f = GetHorizontalViewDirection(*camera);
    // The point of the zone's edge that faces the camera. With centre z 10, radius 3 and a view
    // along +z it lies at z 7. When the camera looks straight down the direction is zero and the
    // point falls back to the centre.
    const Vector4 rim(zone.centre.x - zone.radius * f.x, zone.centre.y - zone.radius * f.y,
                      zone.centre.z - zone.radius * f.z, zone.centre.w);
    Aabb box = zoneBounds.bounds;
    zoneBounds.ComputeInto(&box);
    // The centre is set after ComputeInto, so the rim replaces whatever centre the computation
    // gave.
    box.SetCentre(rim);
    zoneBounds.bounds = box;

    CameraFrameTarget* minigameTarget = view.GetMinigameFrameTarget();
    // Writes the pose's z to both min.z and max.z, which pins the depth; without a pose the target
    // keeps its old values. It has to come before the held case below, which tightens the depth
    // written here.
    PublishFrameTarget(privateFramer, &frameTargetLink, minigameTarget, true, false);

    // A finger holding the dummy draws it along the ray through the finger,
    // so a camera re-framing the stage while it is held would carry the
    // dummy across the courtyard under a still finger. While it is held the
    // stage frames nothing of its own (the drag frames the dummy) and the
    // camera does not back away from it; let go, the stage frames again.
    DynamicObject* item = view.GetMinigameItem();
    if (item && view.IsObjectBeingInteractedWith(item)) {
        CameraControllerFramer::RemoveFrameTarget(framer, &stageRecord);
        CameraControllerFramer::RemoveFrameTarget(framer, &dummyRecord);
        if (minigameTarget) {
            Aabb& box = minigameTarget->box;
            // Caps the depth at the camera's present z. With a published depth of 9 and the camera
            // at 7, max.z becomes 7 and min.z follows to 7, so the box never turns inside out; a
            // depth of 5 stays as it is.
            box.max.z = std::min(box.max.z, camera->position.z);
            box.min.z = std::min(box.min.z, box.max.z);
        }
        return CameraFsmStateStage::Update(dt);
    }
    // Repeated each frame because a drag may have taken the record out.
    CameraControllerFramer::AddFrameTarget(framer, &stageRecord, &zoneBounds, 1);

    DynamicObject* object = nullptr;
    if (item) {
        Vector4 root;
        const Plane plane = GetViewPlane(*camera, zone.centre);
        // An item near the middle of the zone gets no record of its own. With radius 4, one up to
        // 2 units to either side of the view plane is dropped, and one at 2.5 is framed through
        // dummyRecord.
        if (view.GetObjectRootPosition(item, &root) && std::fabs(plane.GetDistance(root)) <= zone.radius * 0.5f) {
            CameraControllerFramer::RemoveFrameTarget(framer, &dummyRecord);
            return CameraFsmStateStage::Update(dt);
        }
        object = item;
    } else {
        object = FindNearestDummy(*camera, zone);
    }
    Vector4 root;
    // An object that has gone or has no root position must not leave its last box in the framer.
    if (!object || !view.GetObjectRootPosition(object, &root)) {
        CameraControllerFramer::RemoveFrameTarget(framer, &dummyRecord);
    } else {
        dummyBounds.trackedPoint = root;
        dummyBounds.Compute();
        CameraControllerFramer::AddFrameTarget(framer, &dummyRecord, &dummyBounds, 0);
    }
    return CameraFsmStateStage::Update(dt);
}

void CameraFsmStateStageDummy::Exit(FsmState* next)
{
    // The base removes only stageRecord, so the dummy's record has to be taken out here.
    CameraControllerFramer::RemoveFrameTarget(GetFramer(), &dummyRecord);
    CameraFsmStateStage::Exit(next);
}

// ---- PunchBag.

CameraFsmStateStagePunchBag* CameraFsmStateStagePunchBag::Create(const char* name, CameraFsm* fsm, CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStagePunchBag(name, fsm, game);
    state->Initialise();
    return state;
}

bool CameraFsmStateStagePunchBag::Initialise()
{
    CameraFsmStateStage::Initialise();
    bagBounds.widthFraction = 0.125f;
    bagBounds.heightFraction = 0.125f;
    characterRecord.includeDuringInteraction = 1;
    const Aabb level = LevelBox();
    // The larger of the level's top and 1.4 keeps the second height from falling below the first:
    // a top of 1 gives 1.4, a top of 3 gives 3.
    if (const Camera* camera = GetCamera())
        CameraManager::GetFrameTarget(*camera, 1.4f, std::max(level.max.y, 1.4f), level.min.z, &frameTarget);
    return true;
}

void CameraFsmStateStagePunchBag::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    CameraControllerFramer* framer = GetFramer();
    // Undoes the base's add. Here stageBounds serves as the window for a held bag, which Update
    // attaches to the interaction's own record.
    CameraControllerFramer::RemoveFrameTarget(framer, &stageRecord);
    stageBounds.widthFraction = 0.7f;
    stageBounds.heightFraction = 0.85f;
    // Points straight at the character's bounds in the game, so later changes to them reach the
    // framer without a copy.
    if (ObjectFramingBounds* character = m_game.GetCharacterFramingBounds())
        CameraControllerFramer::AddFrameTarget(framer, &characterRecord, &character->objectBounds, 0);
    if (CameraFrameTarget* minigame = m_game.GetMinigameFrameTarget())
        *minigame = frameTarget;
}

DynamicObject* CameraFsmStateStagePunchBag::FindNearestPunchBag(const Camera& camera)
{
    Nearest nearest;
    nearest.view = &m_game;
    nearest.plane = GetViewPlane(camera, camera.position);
    m_game.ForEachObjectWithLabel("PunchBag", VisitNearest, &nearest);
    return nearest.object;
}

// A punch bag held by the newest interaction comes first, then the minigame's item; only with
// neither is the nearest bag framed through bagRecord.
int CameraFsmStateStagePunchBag::Update(float dt)
{
    CameraFsmStateStage::Update(dt);
    CameraGameView& view = m_game;
    CameraControllerFramer* framer = GetFramer();
    DynamicObject* item = view.GetMinigameItem();

    const auto* newest = framer ? framer->primaryTargets.GetTail() : nullptr;
    if (newest && newest->item && newest->item->interaction) {
        auto* object = static_cast<DynamicObject*>(newest->item->interaction->GetTargetObject());
        ObjectFramingBounds* bounds = object ? view.GetObjectFramingBounds(object) : nullptr;
        if (object && bounds && view.ObjectHasLabel(object, "PunchBag")) {
            stageBounds.source = &bounds->screenBounds;
            stageBounds.Compute();
            // Redirects the interaction's record to the stage window, computed just before from
            // the bag's screen bounds.
            newest->item->data = &stageBounds;
            // Marks the bag as found, so the nearest-bag search below is skipped and bagRecord is
            // removed.
            item = object;
        }
    }
    const Camera* camera = GetCamera();
    if (!item && camera) {
        Vector4 position;
        DynamicObject* bag = FindNearestPunchBag(*camera);
        if (bag && view.GetObjectPosition(bag, &position)) {
            bagBounds.trackedPoint = position;
            bagBounds.Compute();
            CameraControllerFramer::AddFrameTarget(framer, &bagRecord, &bagBounds, 1);
            return 0;
        }
    }
    CameraControllerFramer::RemoveFrameTarget(framer, &bagRecord);
    return 0;
}

void CameraFsmStateStagePunchBag::Exit(FsmState* next)
{
    CameraControllerFramer* framer = GetFramer();
    CameraControllerFramer::RemoveFrameTarget(framer, &characterRecord);
    CameraControllerFramer::RemoveFrameTarget(framer, &bagRecord);
    // Drops the pointer into the bag's bounds, which belong to the game, so a later entry does not
    // compute from them.
    stageBounds.source = nullptr;
    CameraFsmStateStage::Exit(next);
}

// ---- Trampoline.

CameraFsmStateStageTrampoline* CameraFsmStateStageTrampoline::Create(const char* name, CameraFsm* fsm,
                                                                     CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageTrampoline(name, fsm, game);
    state->Initialise();
    return state;
}

CameraFsmStateStageTrampoline::~CameraFsmStateStageTrampoline()
{
    ReleasePrivateFramer(&privateFramer);
}

bool CameraFsmStateStageTrampoline::Initialise()
{
    CameraFsmStateStage::Initialise();
    // Chains the boxes: stageBounds is computed from trampolineBounds, so Update has to refresh
    // trampolineBounds before it calls the base.
    stageBounds.source = &trampolineBounds;
    if (const Camera* camera = GetCamera())
        CameraManager::GetFrameTarget(*camera, 2.0f, 2.0f, LevelBox().min.z, &frameTarget);
    // The training stands the camera some 8.5 m before the trampoline, at
    // its box's height, to keep the bed and the floor under it in view:
    // behind the box's depth, where the bank would turn the view away from
    // a trampoline at either end of the courtyard and leave it at the edge
    // of the picture, and the framing would back off after the turned view
    // frame by frame as far as the box lets it.
    frameTarget.bankTowardsEndsOnly = 1;
    frameTargetLink.target = &frameTarget;
    privateFramer = CreatePrivateFramer();
    CameraControllerFramer::AddFrameTarget(privateFramer, &privateRecord, &stageBounds, 1);
    return true;
}

void CameraFsmStateStageTrampoline::Deinitialise()
{
    ReleasePrivateFramer(&privateFramer);
    CameraFsmStateStage::Deinitialise();
}

void CameraFsmStateStageTrampoline::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    if (privateFramer)
        privateFramer->fieldOfViewFraction = 0.95f;
    if (CameraFrameTarget* minigame = m_game.GetMinigameFrameTarget())
        *minigame = frameTarget;
}

// While the trampoline is held, stageRecord is out of the framer and trampolineBounds keeps its
// last value, but the item's own bounds are still refreshed.
int CameraFsmStateStageTrampoline::Update(float dt)
{
    CameraGameView& view = m_game;
    CameraControllerFramer* framer = GetFramer();
    DynamicObject* item = view.GetMinigameItem();
    ObjectFramingBounds* itemBounds = item ? view.GetObjectFramingBounds(item) : nullptr;
    Vector4 root;
    if (!item || !itemBounds || !view.GetObjectRootPosition(item, &root)) {
        CameraFsmStateStage::Update(dt);
    } else {
        if (view.IsObjectBeingInteractedWith(item))
            CameraControllerFramer::RemoveFrameTarget(framer, &stageRecord);
        else
            CameraControllerFramer::AddFrameTarget(framer, &stageRecord, &stageBounds, 1);
        const bool framed = stageRecord.primaryLink.IsLinked();
        if (framed) {
            trampolineBounds.widthFraction = itemBounds->screenBounds.widthFraction;
            trampolineBounds.heightFraction = itemBounds->screenBounds.heightFraction;
            stageBounds.widthFraction = itemBounds->objectBounds.widthFraction;
            stageBounds.heightFraction = itemBounds->objectBounds.heightFraction;
            trampolineBounds.trackedPoint = Vector4(root.x, 0.0f, root.z, root.w);
            trampolineBounds.Compute();
            // Set after Compute so the result keeps it: the box reaches half a unit below the
            // ground.
            trampolineBounds.bounds.min.y = -0.5f;
        }
        ScreenMarginBounds& screen = itemBounds->screenBounds;
        screen.trackedPoint = Vector4(screen.trackedPoint.x, 0.0f, root.z, root.w);
        screen.Compute();
        screen.bounds.min.y = -0.5f;
        itemBounds->objectBounds.Compute();
        CameraFsmStateStage::Update(dt);
        if (framed) {
            Vector4 c;
            stageBounds.bounds.GetCentre(&c);
            // Follows the base's Update, which recomputes stageBounds and would undo the shift. A
            // centre at x 3.2 over a root at 3.0 moves to 3.0, while one at 3.005 is left alone.
            if (std::fabs(c.x - root.x) > 0.01f) {
                c.x = root.x;
                stageBounds.bounds.SetCentre(c);
            }
        }
    }
    // Comes last so the private framer sees the corrected stageBounds. Only min.z takes the pose's
    // depth; max.z keeps the value from Initialise.
    PublishFrameTarget(privateFramer, &frameTargetLink, view.GetMinigameFrameTarget(), false, false);
    return 0;
}
