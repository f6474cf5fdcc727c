/*
 * Switches the main camera's controllers on and off as its states come and go, and tells the
 * framer what to keep in view. The states share the controllers in the camera manager's registry,
 * and Pause also owns a decelerating one, so whatever an Enter enables or registers, the matching
 * Exit has to undo. A factory builds a state and initialises it once; after that, Enter, a run of
 * Updates and Exit repeat for each visit. An Update result of 1 reports the state finished, while
 * 0 keeps it going.
 */
#include "CameraFsmStates.h"

#include "AI/CameraFsmStateStage.h"
#include "AI/CameraGameView.h"
#include "CameraManager.h"
#include "Camera/Camera.h"
#include "Controllers/CameraControllerAccelerate.h"
#include "Controllers/CameraControllerBank.h"
#include "Controllers/CameraControllerBoundsClamp.h"
#include "Controllers/CameraControllerFramer.h"
#include "Controllers/CameraControllerPan.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

namespace {

// Asked again at each use, so a state built before a controller is registered still finds it
// later.
CameraManager::Registry& Main()
{
    return CameraManager::GetRegistry();
}

// A null controller is skipped, so a state can still be entered with whichever controllers are
// registered.
void Enable(CameraController* controller)
{
    if (controller)
        controller->Enable();
}

void Disable(CameraController* controller)
{
    if (controller)
        controller->Disable();
}

// These values sit on the shared framer and outlast the state that sets them. Object Focus leaves
// 8 and 8 behind, so a state that relies on 3 and 5 has to set them again on entry.
void SetStandardFramer(CameraControllerFramer* framer)
{
    if (!framer)
        return;
    framer->fieldOfViewFraction = 0.95f;
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
}

// Initialise runs only after the constructor has finished, so the virtual call reaches the
// concrete state's override. Its result is dropped, so the state is handed back even if Initialise
// returns false.
template <typename State, typename... Game>
State* Make(CameraFsm* fsm, Game&... game)
{
    State* state = TAV_NEW(Camera::GetMemoryId()) State(fsm, game...);
    state->Initialise();
    return state;
}

} // namespace

// ---- Customise.

CameraFsmStateCustomise* CameraFsmStateCustomise::Create(CameraFsm* fsm, CameraGameView& game)
{
    return Make<CameraFsmStateCustomise>(fsm, game);
}

void CameraFsmStateCustomise::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    SetStandardFramer(Main().framerController);
    Enable(Main().framerController);
    Enable(Main().bankController);
    // Without a character nothing is added, and the state still runs until customisation mode
    // ends.
    if (ObjectFramingBounds* character = m_game.GetCharacterFramingBounds())
        CameraControllerFramer::AddFrameTarget(Main().framerController, &framingRecord, &character->objectBounds, 1);
}

int CameraFsmStateCustomise::Update(float dt)
{
    CameraFsmState::Update(dt);
    return m_game.IsCustomisationMode() ? 0 : 1;
}

void CameraFsmStateCustomise::Exit(FsmState* next)
{
    // Removal names the same record that Enter passed in, so both calls have to use this member.
    CameraControllerFramer::RemoveFrameTarget(Main().framerController, &framingRecord);
    Disable(Main().bankController);
    Disable(Main().framerController);
    CameraFsmState::Exit(next);
}

// ---- Interaction.

CameraFsmStateInteraction* CameraFsmStateInteraction::Create(CameraFsm* fsm)
{
    return Make<CameraFsmStateInteraction>(fsm);
}

bool CameraFsmStateInteraction::Initialise()
{
    // The link points at the member itself, so Enter and Update can rewrite the box without
    // linking it again. The state must therefore stay at one address.
    frameTargetLink.target = &frameTarget;
    return true;
}

void CameraFsmStateInteraction::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    SetStandardFramer(Main().framerController);
    Enable(Main().framerController);
    Enable(Main().bankController);
    // Read before the link is registered below, since afterwards the newest target would be this
    // state's own copy. With no newest target and no manager target, frameTarget keeps what it
    // held before.
    const CameraFrameTarget* newest = CameraManager::GetNewestFrameTarget();
    if (!newest)
        newest = Main().managerFrameTarget;
    if (newest)
        frameTarget = *newest;
    // Takes the far z from the camera whatever the copied value was, but not below min.z, so the
    // box's z range cannot turn inside out.
    if (const Camera* camera = GetCamera())
        frameTarget.box.max.z = std::max(camera->position.z, frameTarget.box.min.z);
    CameraFrameTargetLink::Register(&frameTargetLink);
}

int CameraFsmStateInteraction::Update(float dt)
{
    CameraFsmState::Update(dt);
    if (const Camera* camera = GetCamera()) {
        Aabb& box = frameTarget.box;
        // With min.z 3 and max.z 10, a camera at 8 gives 8; moving back to 9 leaves 8, and
        // dropping to 1 gives 3.
        box.max.z = std::max(std::min(box.max.z, camera->position.z), box.min.z);
    }
    return 0;
}

void CameraFsmStateInteraction::Exit(FsmState* next)
{
    CameraFrameTargetLink::Unregister(&frameTargetLink);
    Disable(Main().bankController);
    Disable(Main().framerController);
    CameraFsmState::Exit(next);
}

// ---- Object Focus.

CameraFsmStateObjectFocus* CameraFsmStateObjectFocus::Create(CameraFsm* fsm, CameraGameView& game)
{
    return Make<CameraFsmStateObjectFocus>(fsm, game);
}

bool CameraFsmStateObjectFocus::Initialise()
{
    focusBounds.widthFraction = 0.125f;
    focusBounds.heightFraction = 0.125f;
    return true;
}

void CameraFsmStateObjectFocus::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    if (CameraControllerFramer* framer = Main().framerController) {
        framer->fieldOfViewFraction = 0.95f;
        framer->acceleration = 8.0f;
        framer->maxSpeed = 8.0f;
    }
    Enable(Main().framerController);
    Enable(Main().bankController);
    CameraControllerFramer::AddFrameTarget(Main().framerController, &framingRecord, &focusBounds, 1);
}

int CameraFsmStateObjectFocus::Update(float dt)
{
    CameraFsmState::Update(dt);
    if (!focusObject)
        return 1;
    // The first Update of a visit skips this test: the framer may not have begun its move yet, and
    // an idle framer would read as one that has arrived.
    if (started) {
        const CameraControllerFramer* framer = Main().framerController;
        if (!framer || !framer->positionActive) {
            // Zeroing the velocity leaves the Pause state that follows no speed to coast on.
            if (Camera* camera = GetCamera())
                camera->velocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
            return 1;
        }
    }
    started = 1;
    Vector4 position;
    // If the position can't be read, the last tracked point stays. Compute has to come after this
    // assignment to work from the new point.
    if (m_game.GetObjectPosition(focusObject, &position))
        focusBounds.trackedPoint = position;
    focusBounds.Compute();
    return 0;
}

void CameraFsmStateObjectFocus::Exit(FsmState* next)
{
    // Enter resets neither started nor focusObject, so both are cleared on the way out. Clearing
    // focusObject in Enter would lose the object that was written just before the state was
    // forced.
    started = 0;
    CameraControllerFramer::RemoveFrameTarget(Main().framerController, &framingRecord);
    Disable(Main().bankController);
    Disable(Main().framerController);
    focusObject = nullptr;
    CameraFsmState::Exit(next);
}

void CameraFsmStateObjectFocus::OnObjectRemoved(DynamicObject* object)
{
    // Dropping the pointer makes the next Update return 1 before it asks for the position of a
    // removed object.
    if (object && object == focusObject)
        focusObject = nullptr;
    CameraFsmState::OnObjectRemoved(object);
}

// ---- Object Placement.

CameraFsmStateObjectPlacement* CameraFsmStateObjectPlacement::Create(CameraFsm* fsm, CameraGameView& game)
{
    return Make<CameraFsmStateObjectPlacement>(fsm, game);
}

bool CameraFsmStateObjectPlacement::Initialise()
{
    placementBounds.widthFraction = 0.125f;
    placementBounds.heightFraction = 0.125f;
    return true;
}

void CameraFsmStateObjectPlacement::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    // Unlike Object Focus, this state leaves the framer's field of view fraction, acceleration and
    // top speed as it finds them.
    Enable(Main().framerController);
    Enable(Main().bankController);
    CameraControllerFramer::AddFrameTarget(Main().framerController, &framingRecord, &placementBounds, 1);
    frameTargetLink.target = Main().managerFrameTarget;
    if (frameTargetLink.target)
        CameraFrameTargetLink::Register(&frameTargetLink);
}

int CameraFsmStateObjectPlacement::Update(float dt)
{
    CameraFsmState::Update(dt);
    Vector4 position;
    // While no object is selected the bounds stay at the last point, and the state keeps running;
    // it does not end itself.
    if (m_game.GetPlacementObjectPosition(&position))
        placementBounds.trackedPoint = position;
    placementBounds.Compute();
    return 0;
}

void CameraFsmStateObjectPlacement::Exit(FsmState* next)
{
    CameraFrameTargetLink::Unregister(&frameTargetLink);
    CameraControllerFramer::RemoveFrameTarget(Main().framerController, &framingRecord);
    Disable(Main().bankController);
    Disable(Main().framerController);
    CameraFsmState::Exit(next);
}

// ---- Pan.

CameraFsmStatePan* CameraFsmStatePan::Create(CameraFsm* fsm)
{
    return Make<CameraFsmStatePan>(fsm);
}

void CameraFsmStatePan::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    Enable(Main().panController);
    Enable(Main().bankController);
    Enable(Main().boundsClampController);
}

int CameraFsmStatePan::Update(float dt)
{
    CameraFsmState::Update(dt);
    // Pan doesn't report itself finished; it is left through the rule that watches the pan
    // controller's source.
    return 0;
}

void CameraFsmStatePan::Exit(FsmState* next)
{
    Disable(Main().boundsClampController);
    Disable(Main().bankController);
    Disable(Main().panController);
    CameraFsmState::Exit(next);
}

// ---- Pause.

CameraFsmStatePause* CameraFsmStatePause::Create(CameraFsm* fsm, CameraGameView& game)
{
    return Make<CameraFsmStatePause>(fsm, game);
}

CameraFsmStatePause::~CameraFsmStatePause()
{
    // Covers a state destroyed without Deinitialise. After Deinitialise the pointer is null, so
    // the controller is not deleted twice.
    if (decelerate) {
        if (Camera* camera = decelerate->GetCamera())
            camera->RemoveController(decelerate);
        CameraController::Delete(decelerate);
    }
}

bool CameraFsmStatePause::Initialise()
{
    decelerate = CameraControllerAccelerate::Create("Decelerate");
    if (Camera* camera = GetCamera())
        camera->AddController(decelerate);
    return true;
}

void CameraFsmStatePause::Deinitialise()
{
    if (decelerate) {
        // The controller comes off its camera before it is deleted, so the camera keeps no pointer
        // to freed memory.
        if (Camera* camera = decelerate->GetCamera())
            camera->RemoveController(decelerate);
        CameraController::Delete(decelerate);
        decelerate = nullptr;
    }
    CameraFsmState::Deinitialise();
}

void CameraFsmStatePause::Enter(FsmState* previous)
{
    CameraFsmState::Enter(previous);
    Enable(decelerate);
    Enable(Main().bankController);
    Enable(Main().boundsClampController);
    // The pan controller runs here too; the transition from Pause to Pan asks it for a source.
    Enable(Main().panController);
}

int CameraFsmStatePause::Update(float dt)
{
    CameraFsmState::Update(dt);
    const CameraGameView& view = m_game;
    Camera* camera = GetCamera();
    if (view.IsCollectScreenOpen()) {
        timer.ClearDuration();
    } else {
        // Decided afresh every frame, so a character who comes into view cuts the duration from 60
        // to 1. The view test is needed only when neither a minigame nor skating has already
        // settled it.
        bool shortPause = view.GetActiveMinigameType() != MinigameType::kMinigameNone ||
                          (view.HasCharacter() && view.GetCurrentRoutineKind() == RoutineKind::kSkating);
        Aabb box;
        if (!shortPause && camera && view.GetCharacterBounds(&box)) {
            const int inView = camera->TestBoxInView(box);
            shortPause = inView == 0 || inView == 2;
        }
        timer.SetDuration(shortPause ? kShortPause : kLongPause);
    }
    // Dividing by dt makes the loss per frame independent of frame length: at speed 2 and dt 0.02
    // the acceleration is -15, which takes off 0.3 and leaves 1.7. A zero dt is skipped, since it
    // can't be divided by, and the previous acceleration stays.
    if (dt > 0.0f && camera && decelerate) {
        const Vector4& v = camera->velocity;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        decelerate->acceleration = -kSlowdownPerFrame * speed / dt;
    }
    return 0;
}

void CameraFsmStatePause::Exit(FsmState* next)
{
    Disable(Main().panController);
    Disable(Main().boundsClampController);
    Disable(Main().bankController);
    Disable(decelerate);
    CameraFsmState::Exit(next);
}
