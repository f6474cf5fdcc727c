/*
 * Keeps a stage box around the character's current activity inside the view of the shared framer.
 * The base state registers the box on entry, recomputes it on each update and removes it on exit,
 * while derived states choose its size, the source it follows and further targets. Since the base
 * update recomputes the box, a derived state must prepare the source before calling it and adjust
 * the box only afterwards. The skating stage also runs a private framer on the same box and
 * publishes the resulting depth to the game's frame target.
 */
#include "CameraFsmStateStage.h"

#include "CameraManager.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "Controllers/CameraControllerFramer.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

namespace {

// Start value of the nearest-zone search, so the first ordinary distance compared is taken as the
// best so far.
constexpr float kLargestFloat = 3.4028235e38f;

// May return null when there are no character bounds; each caller here tests for it.
ObjectFramingBounds* CharacterBounds(CameraGameView& game)
{
    return game.GetCharacterFramingBounds();
}

// Needs a non-null framer. The numbers match those Frame Default sets on entry, so changing one
// place alone makes the framing differ between the states.
void SetStandardFramer(CameraControllerFramer* framer)
{
    framer->fieldOfViewFraction = 0.95f;
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
}

} // namespace

// ---- Base.

CameraControllerFramer* CameraFsmStateStage::GetFramer()
{
    // Read from the registry on each call and not cached, so callers must be ready for null every
    // time.
    return CameraManager::GetRegistry().framerController;
}

float CameraFsmStateStage::ClampFraction(float value)
{
    // Written as a negated comparison so that NaN also ends up as 0. Examples: -0.2 gives 0, 0.6
    // stays 0.6, 1.3 gives 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

bool CameraFsmStateStage::Initialise()
{
    // Default size; several derived states replace it in their own Initialise or Enter.
    stageBounds.widthFraction = 0.75f;
    stageBounds.heightFraction = 0.75f;
    return true;
}

void CameraFsmStateStage::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    CameraControllerFramer* framer = GetFramer();
    if (!framer)
        return;
    SetStandardFramer(framer);
    framer->Enable();
    // stageRecord is the handle Exit uses to remove the target. A derived state may register other
    // bounds under the same record and still rely on that removal.
    CameraControllerFramer::AddFrameTarget(framer, &stageRecord, &stageBounds, 1);
}

int CameraFsmStateStage::Update(float dt)
{
    // The child runs before the box is computed, so this frame's box comes after whatever the
    // child does.
    if (child)
        child->Update(dt);
    stageBounds.Compute();
    return 0;
}

void CameraFsmStateStage::Exit(FsmState* next)
{
    if (CameraControllerFramer* framer = GetFramer()) {
        CameraControllerFramer::RemoveFrameTarget(framer, &stageRecord);
        framer->Disable();
    }
    CameraFsmState::Exit(next);
}

void CameraFsmStateStage::DebugDraw(const char* label)
{
    CameraFsmState::DebugDraw(label);
    stageBounds.DebugDrawMargins(0);
    DebugDrawLabel(stageBounds.bounds, 0.0f, "Stage Camera Frame");
}

// Flattens the camera's forward vector onto the ground and gives it unit length: (0.48, -0.6,
// 0.64) has horizontal length 0.8 and becomes (0.6, 0, 0.8). A camera looking straight up or down
// has no horizontal direction, and the zero vector is returned instead of dividing by zero.
Vector4 CameraFsmStateStage::GetHorizontalViewDirection(const Camera& camera)
{
    Vector4 forward;
    RotateForwardByQuaternion(camera.orientation, &forward);
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (length == 0.0f)
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    return Vector4(forward.x / length, 0.0f, forward.z / length, 0.0f);
}

Plane CameraFsmStateStage::GetViewPlane(const Camera& camera, const Vector4& p)
{
    const Vector4 f = GetHorizontalViewDirection(camera);
    Plane plane;
    // The normal is the view direction turned a quarter turn about the vertical, so the plane
    // stands upright along the line of sight and distance to it is sideways offset. With f = (0,
    // 0, 1) the normal is (-1, 0, 0), and a point 2 to the side and 5 ahead of p lies 2 from the
    // plane.
    plane.Set(Vector4(-f.z, 0.0f, f.x, 0.0f), p);
    return plane;
}

// Picks the zone whose centre is nearest, sideways, to the upright plane through the camera;
// height and depth along the view do not count. Marker zones are skipped, and a tie keeps the
// earlier zone: distances 3, 1, 1 select index 1. With no camera or no eligible zone it returns
// false and leaves `out` untouched.
bool CameraFsmStateStage::FindZoneInView(const CameraGameView& game, const Camera* camera, CameraGameView::Zone* out)
{
    if (!camera)
        return false;
    const CameraGameView& view = game;
    const Plane plane = GetViewPlane(*camera, camera->position);
    float best = kLargestFloat;
    bool found = false;
    const uint32_t count = view.GetZoneCount();
    for (uint32_t i = 0; i < count; ++i) {
        const CameraGameView::Zone zone = view.GetZone(i);
        if (zone.marker)
            continue;
        const float distance = std::fabs(plane.GetDistance(zone.centre));
        if (distance < best) {
            best = distance;
            *out = zone;
            found = true;
        }
    }
    return found;
}

// Measures how much farther from the camera's centre plane the character would be after one second
// at its present velocity. Moving from 1 to 3 on the right gives 2; moving from 1 towards the
// centre gives 0; crossing from 1 right to 4 left gives 3. A missing camera, position or velocity
// gives 0, which callers handle as no drift.
float CameraFsmStateStage::GetSidewaysSpeed(const CameraGameView& game, const Camera* camera)
{
    const CameraGameView& view = game;
    Vector4 p, v;
    if (!camera || !view.GetCharacterPosition(&p) || !view.GetCharacterVelocity(&v))
        return 0.0f;
    const Quaternion& q = camera->orientation;
    // The camera's local X axis in world space, taken from its quaternion; the identity
    // orientation gives (1, 0, 0).
    const Vector4 right(q.x * q.x + q.w * q.w - q.y * q.y - q.z * q.z, 2.0f * q.x * q.y + 2.0f * q.w * q.z,
                        2.0f * q.x * q.z - 2.0f * q.w * q.y, 0.0f);
    Plane plane;
    plane.Set(right, camera->position);
    const float a = std::fabs(plane.GetDistance(p));
    const float b = std::fabs(plane.GetDistance(Vector4(p.x + v.x, p.y + v.y, p.z + v.z, p.w)));
    return a < b ? b - a : 0.0f;
}

// Creates a framer apart from the shared one, attached to this state's camera. The caller owns it
// and gives it back through ReleasePrivateFramer.
CameraControllerFramer* CameraFsmStateStage::CreatePrivateFramer()
{
    CameraControllerFramer* framer = CameraControllerFramer::Create();
    framer->Attach(GetCamera());
    return framer;
}

// Takes the address of the caller's pointer so it can be cleared, which makes a second call do
// nothing. The framer is detached from the camera before it is deleted.
void CameraFsmStateStage::ReleasePrivateFramer(CameraControllerFramer** framer)
{
    if (!*framer)
        return;
    (*framer)->Detach();
    CameraController::Delete(*framer);
    *framer = nullptr;
}

void CameraFsmStateStage::PublishFrameTarget(CameraControllerFramer* privateFramer, CameraFrameTargetLink* link,
                                             CameraFrameTarget* destination, bool alsoMaxZ, bool writeWithoutPose)
{
    // Leaves before Register, so each Register below is matched by the Unregister at the end.
    if (!destination || !link->target)
        return;
    CameraFrameTargetLink::Register(link);
    TargetPose pose;
    const bool posed = privateFramer && CameraControllerFramer::ComputeFramingPose(privateFramer, &pose);
    // Works on a copy, so the linked target keeps its own depth. With a box from z -10 to 4 and a
    // pose at z -7, the published box runs from -7 to 4, or from -7 to -7 with alsoMaxZ.
    CameraFrameTarget copy = *link->target;
    if (posed) {
        copy.box.min.z = pose.position.z;
        if (alsoMaxZ)
            copy.box.max.z = pose.position.z;
    }
    // Without a pose, the destination either receives the unchanged copy or keeps its old
    // contents, as writeWithoutPose decides.
    if (posed || writeWithoutPose)
        *destination = copy;
    CameraFrameTargetLink::Unregister(link);
}

// ---- Tumbo.

CameraFsmStateStageTumbo* CameraFsmStateStageTumbo::Create(const char* name, CameraFsm* fsm, CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageTumbo(name, fsm, game);
    state->Initialise();
    return state;
}

bool CameraFsmStateStageTumbo::Initialise()
{
    CameraFsmStateStage::Initialise();
    if (const ObjectFramingBounds* character = CharacterBounds(m_game)) {
        // Takes over the character's own fractions, limited to 0 to 1; without a character the
        // 0.75 defaults stay.
        stageBounds.widthFraction = ClampFraction(character->objectBounds.widthFraction);
        stageBounds.heightFraction = ClampFraction(character->objectBounds.heightFraction);
    }
    return true;
}

void CameraFsmStateStageTumbo::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    // Points into bounds held by the game, not a copy; Exit clears it so the inactive stage keeps
    // no such pointer.
    if (ObjectFramingBounds* character = CharacterBounds(m_game))
        stageBounds.source = &character->screenBounds;
}

void CameraFsmStateStageTumbo::Exit(FsmState* next)
{
    stageBounds.source = nullptr;
    CameraFsmStateStage::Exit(next);
}

// ---- TumboNavigation.

CameraFsmStateStageTumboNavigation* CameraFsmStateStageTumboNavigation::Create(const char* name, CameraFsm* fsm,
                                                                               CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageTumboNavigation(name, fsm, game);
    state->Initialise();
    return state;
}

void CameraFsmStateStageTumboNavigation::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    if (CameraControllerFramer* framer = GetFramer()) {
        // Must follow the base Enter, which has just written the standard 0.95, 3 and 5.
        framer->fieldOfViewFraction = 0.99f;
        framer->acceleration = 3.0f;
        framer->maxSpeed = 1.5f;
    }
    // The source is this state's own box, which Update refreshes from the character's screen
    // bounds.
    stageBounds.source = &characterBounds;
    stageBounds.widthFraction = 0.89f;
    if (const ObjectFramingBounds* character = CharacterBounds(m_game))
        stageBounds.heightFraction = character->objectBounds.heightFraction;
}

int CameraFsmStateStageTumboNavigation::Update(float dt)
{
    const Camera* camera = GetCamera();
    CameraControllerFramer* framer = GetFramer();
    if (dt > 0.0f && framer) {
        const float s = GetSidewaysSpeed(m_game, camera);
        // The standing values act as lower limits: a sideways speed of 2 with dt 0.02 gives
        // acceleration 100 and top speed 2, while no drift gives 3 and 1.5. A zero dt keeps the
        // previous settings.
        framer->acceleration = std::max(s / dt, 3.0f);
        framer->maxSpeed = std::max(s, 1.5f);
    }
    const ObjectFramingBounds* character = CharacterBounds(m_game);
    // Copied before the base update, because that update computes the stage box from this source.
    if (character)
        characterBounds.bounds = character->screenBounds.bounds;
    CameraFsmStateStage::Update(dt);

    const CameraGameView& view = m_game;
    Vector4 destination;
    // With no walk in progress or nothing to measure, the box just computed around the character
    // stands as it is.
    if (!camera || !character || view.GetNavigatorMoveState() == CameraGameView::kMoveStopped ||
        !view.GetNavigatorDestination(&destination))
        return 0;
    Vector4 forward;
    RotateForwardByQuaternion(camera->orientation, &forward);
    // Reversed view direction, used as the normal of a plane through the destination. The
    // character's distance from it then slides the destination to the character's depth. With
    // forward (0, 0, 1), destination (8, 0, 10) and character (2, 1, 4), d is 6 and the box centre
    // becomes x 8, z 4, keeping its own y.
    const Vector4 n(-forward.x, -forward.y, -forward.z, 0.0f);
    Plane plane;
    plane.Set(n, destination);
    Vector4 c;
    character->screenBounds.bounds.GetCentre(&c);
    const float d = plane.GetDistance(c);
    Vector4 centre;
    stageBounds.bounds.GetCentre(&centre);
    centre.x = destination.x + n.x * d;
    centre.z = destination.z + n.z * d;
    stageBounds.bounds.SetCentre(centre);
    // Comes last, so that a destination far away pulls the box towards it without leaving the
    // character outside.
    stageBounds.bounds.MoveToEnclose(character->screenBounds.bounds);
    return 0;
}

void CameraFsmStateStageTumboNavigation::Exit(FsmState* next)
{
    stageBounds.source = nullptr;
    CameraFsmStateStage::Exit(next);
}

// ---- RoutineFighting and RoutineInvestigate.

CameraFsmStateStageRoutineTarget::CameraFsmStateStageRoutineTarget(const char* name, CameraFsm* fsm,
                                                                   CameraGameView& game, int32_t routineKind)
    : CameraFsmStateStage(name, fsm, game), m_routineKind(routineKind)
{
}

CameraFsmStateStageRoutineFighting* CameraFsmStateStageRoutineFighting::Create(const char* name, CameraFsm* fsm,
                                                                               CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageRoutineFighting(name, fsm, game);
    state->Initialise();
    return state;
}

CameraFsmStateStageRoutineInvestigate* CameraFsmStateStageRoutineInvestigate::Create(const char* name,
                                                                                     CameraFsm* fsm,
                                                                                     CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageRoutineInvestigate(name, fsm, game);
    state->Initialise();
    return state;
}

bool CameraFsmStateStageRoutineTarget::Initialise()
{
    CameraFsmStateStage::Initialise();
    targetBounds.widthFraction = 0.125f;
    targetBounds.heightFraction = 0.125f;
    return true;
}

void CameraFsmStateStageRoutineTarget::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    CameraControllerFramer* framer = GetFramer();
    ObjectFramingBounds* character = CharacterBounds(m_game);
    if (!framer || !character)
        return;
    // Replaces the stage box registered by the base Enter with the character's object bounds,
    // under the same record so the base Exit still removes it. Without a framer or character the
    // base registration is left alone.
    CameraControllerFramer::RemoveFrameTarget(framer, &stageRecord);
    CameraControllerFramer::AddFrameTarget(framer, &stageRecord, &character->objectBounds, 1);
}

// Gives an object only while the current routine is of this state's kind and that routine exists.
// Investigating has its own query for the object; the other kind asks for the routine's target.
DynamicObject* CameraFsmStateStageRoutineTarget::FindTarget() const
{
    const CameraGameView& view = m_game;
    if (view.GetCurrentRoutineKind() != m_routineKind || !view.HasRoutine(m_routineKind))
        return nullptr;
    return m_routineKind == RoutineKind::kInvestigate ? view.GetInvestigatedObject()
                                                                 : view.GetRoutineTarget(m_routineKind);
}

int CameraFsmStateStageRoutineTarget::Update(float dt)
{
    CameraControllerFramer* framer = GetFramer();
    Vector4 position;
    DynamicObject* target = FindTarget();
    if (target && m_game.GetObjectPosition(target, &position)) {
        targetBounds.trackedPoint = position;
        targetBounds.Compute();
        CameraControllerFramer::AddFrameTarget(framer, &targetRecord, &targetBounds, 0);
    } else {
        // A target that has gone or has no position is dropped in the same update, leaving the
        // character as the framing subject.
        CameraControllerFramer::RemoveFrameTarget(framer, &targetRecord);
    }
    return CameraFsmStateStage::Update(dt);
}

void CameraFsmStateStageRoutineTarget::Exit(FsmState* next)
{
    // The state can be left while the routine still has a target, so its record is removed here as
    // well as in Update.
    CameraControllerFramer::RemoveFrameTarget(GetFramer(), &targetRecord);
    CameraFsmStateStage::Exit(next);
}

// ---- RoutineSkating.

CameraFsmStateStageRoutineSkating* CameraFsmStateStageRoutineSkating::Create(const char* name, CameraFsm* fsm,
                                                                             CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateStageRoutineSkating(name, fsm, game);
    state->Initialise();
    return state;
}

CameraFsmStateStageRoutineSkating::~CameraFsmStateStageRoutineSkating()
{
    // Also covers destruction without Deinitialise; if that already ran, the pointer is null and
    // nothing happens.
    ReleasePrivateFramer(&privateFramer);
}

bool CameraFsmStateStageRoutineSkating::Initialise()
{
    CameraFsmStateStage::Initialise();
    const CameraFrameTarget* level = CameraManager::GetRegistry().managerFrameTarget;
    const Aabb levelBox = level ? level->box : Aabb();
    // The height passed is the level box's top, but at least 2: a top of 1.2 gives 2, a top of 5
    // gives 5. Without a level target a default box is used.
    if (const Camera* camera = GetCamera())
        CameraManager::GetFrameTarget(*camera, 2.0f, std::max(levelBox.max.y, 2.0f), levelBox.min.z, &frameTarget);
    frameTargetLink.target = &frameTarget;
    privateFramer = CreatePrivateFramer();
    // The private framer is given only the stage box, so its pose is not affected by the character
    // target added to the shared framer on entry.
    CameraControllerFramer::AddFrameTarget(privateFramer, &privateRecord, &stageBounds, 1);
    return true;
}

void CameraFsmStateStageRoutineSkating::Deinitialise()
{
    ReleasePrivateFramer(&privateFramer);
    CameraFsmStateStage::Deinitialise();
}

void CameraFsmStateStageRoutineSkating::Enter(FsmState* previous)
{
    CameraFsmStateStage::Enter(previous);
    if (privateFramer)
        privateFramer->fieldOfViewFraction = 0.95f;
    ObjectFramingBounds* character = CharacterBounds(m_game);
    if (!character)
        return;
    // Two boxes are chained: skateBounds follows the skating position with the screen fractions,
    // and stageBounds uses skateBounds as its source with the object fractions.
    skateBounds.widthFraction = character->screenBounds.widthFraction;
    skateBounds.heightFraction = character->screenBounds.heightFraction;
    stageBounds.widthFraction = character->objectBounds.widthFraction;
    stageBounds.heightFraction = character->objectBounds.heightFraction;
    stageBounds.source = &skateBounds;
    CameraControllerFramer::AddFrameTarget(GetFramer(), &characterRecord, &character->screenBounds, 0);
}

int CameraFsmStateStageRoutineSkating::Update(float dt)
{
    CameraGameView& view = m_game;
    if (const ObjectFramingBounds* character = CharacterBounds(m_game)) {
        Vector4 p = character->screenBounds.trackedPoint;
        Vector4 centre, size;
        DynamicObject* rink = view.HasRoutine(RoutineKind::kSkating)
                                  ? view.GetRoutineTarget(RoutineKind::kSkating)
                                  : nullptr;
        if (rink && view.GetObjectWorldBounds(rink, &centre, &size)) {
            // Height and depth come from the rink and x stays with the character, so the box
            // follows skating sideways only. A rink centred at z 3 with depth 8 gives z 7. Without
            // a rink the character's own tracked point is used.
            p.y = centre.y;
            p.z = centre.z + size.z * 0.5f;
        }
        skateBounds.trackedPoint = p;
        // Computed before the base update, which reads this box as the source of the stage box.
        skateBounds.Compute();
    }
    CameraFsmStateStage::Update(dt);
    // Runs after the base update so the private framer works from this frame's stage box. Only the
    // lower z is replaced, and the target is written even when no pose was found.
    PublishFrameTarget(privateFramer, &frameTargetLink, view.GetSkatingFrameTarget(), false, true);
    return 0;
}

void CameraFsmStateStageRoutineSkating::Exit(FsmState* next)
{
    // The base Exit knows only stageRecord, so the extra character target must be removed here.
    CameraControllerFramer::RemoveFrameTarget(GetFramer(), &characterRecord);
    CameraFsmStateStage::Exit(next);
}
