/*
 * Pins an animal to the main camera's view while its clip plays. Enter turns a random angle into
 * an offset and a pose, and stores the camera position; Update adds the camera's movement since
 * then to the animal's position. An unset stored position means that no camera was read, which
 * keeps Update from moving the animal. The base animation state runs the clip throughout, and Exit
 * resets the run's data and gives back dragging and the camera.
 */
#include "AnimalPhotoBombState.h"

#include "AnimalAiManager.h"
#include "AnimalFsm.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// The axis must have unit length. Half a turn about y gives s = 1 and a cosine near 0, so the
// result is about (0, 1, 0, 0).
QMP::Quat AxisAngle(const QMP::Vector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return QMP::Quat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

} // namespace

AnimalFsmStatePhotoBombAnimation* AnimalFsmStatePhotoBombAnimation::Create(const char* name, AnimalFsm* machine,
                                                                           const AnimationRequest& request,
                                                                           float viewDistance, float spread)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePhotoBombAnimation(name, machine);
    state->Initialise();
    // Enter reads the distance and spread, so they must be in place before the state is entered.
    state->request = request;
    state->viewDistance = viewDistance;
    state->spread = spread;
    return state;
}

QMP::Vector3 AnimalFsmStatePhotoBombAnimation::CameraOffset(float theta, float viewDistance, float spread,
                                                            float fieldOfView, float aspect)
{
    // Written as a negation so that a NaN aspect is turned away as well as zero and below.
    if (!(aspect > 0.0f))
        return QMP::Vector3();
    // The offsets follow an ellipse fitted to the picture's shape. With distance 1, spread 0.2,
    // aspect 2 and field of view 1, angle 0 gives (1.2, 0, 2.16) and a quarter turn gives (0, 0.7,
    // 2.16).
    return QMP::Vector3(std::cos(theta) * (spread + viewDistance), std::sin(theta) * (spread + viewDistance / aspect),
                        viewDistance / std::atan(fieldOfView * 0.5f));
}

void AnimalFsmStatePhotoBombAnimation::CameraPose(const QMP::Vector3& cameraPosition,
                                                  const QMP::Quat& cameraOrientation, const QMP::Vector3& offset,
                                                  float theta, QMP::Vector3& outPosition, QMP::Quat& outOrientation)
{
    // Turns the offset from camera space into world space before it is added to the camera's
    // position.
    const QMP::Vector3 moved = cameraOrientation.rotateVector(offset);
    outPosition = QMP::Vector3(cameraPosition.x + moved.x, cameraPosition.y + moved.y, cameraPosition.z + moved.z, 1.0f);
    const QMP::Vector3 forward = AnimalForward(cameraOrientation);
    // The roll multiplies from the left because its axis is in world space; the half turn below
    // multiplies from the right, so it acts about the local up axis. At theta 3pi/2, the bottom of
    // the picture, the roll is a full turn and the animal is upright; at pi/2, the top, it hangs
    // upside down.
    const QMP::Quat rolled = AxisAngle(forward, theta + kPi * 0.5f) * cameraOrientation;
    outOrientation = rolled * AxisAngle(QMP::Vector3(0.0f, 1.0f, 0.0f), kPi);
}

void AnimalFsmStatePhotoBombAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world)
        return;
    world->RequestMainCameraState(kPhotoBombCameraState, true);
    const float theta = TavRandom::GlobalGetFloat() * 2.0f * kPi;
    QMP::Vector3 cameraPosition;
    QMP::Quat cameraOrientation;
    float fieldOfView = 0.0f;
    float aspect = 0.0f;
    // Returning here leaves the stored position unset and the story moment at -1, so Update
    // neither moves the animal nor offers a story.
    if (!world->GetMainCamera(cameraPosition, cameraOrientation, fieldOfView, aspect))
        return;
    lastCameraPosition = cameraPosition;
    animal->SetDraggable(false);
    QMP::Vector3 position;
    QMP::Quat orientation;
    CameraPose(cameraPosition, cameraOrientation, CameraOffset(theta, viewDistance, spread, fieldOfView, aspect),
               theta, position, orientation);
    AnimalBody::SetCharacterPose(animal, position, orientation);
    // The remainder gives 0 to 4; -1 is kept for no moment chosen.
    storyMoment = static_cast<int32_t>(TavRandom::GlobalGetUInt16() % kStoryMoments);
    storyOffered = false;
}

int AnimalFsmStatePhotoBombAnimation::Update(float dt)
{
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (world) {
        QMP::Vector3 camera;
        QMP::Quat orientation;
        float fieldOfView = 0.0f;
        float aspect = 0.0f;
        if (world->GetMainCamera(camera, orientation, fieldOfView, aspect) && AnimalIsPointSet(lastCameraPosition)) {
            const QMP::Vector3 at = animal->GetCharacterPosition();
            // Only the camera's shift is followed, not its rotation: a camera moving from x 0 to x
            // 1 moves the animal by 1 in x. Storing the new position afterwards keeps a shift from
            // being added twice.
            animal->SetCharacterPosition(QMP::Vector3(at.x + camera.x - lastCameraPosition.x,
                                                      at.y + camera.y - lastCameraPosition.y,
                                                      at.z + camera.z - lastCameraPosition.z, 1.0f));
            lastCameraPosition = camera;
        }
        int32_t cameraState = -1;
        // Acts only when the camera reports a state, so a failed read does not end the photo bomb.
        if (world->GetMainCameraStateIndex(cameraState) && cameraState != kPhotoBombCameraState && animal->aiManager)
            animal->aiManager->RequestPhysicalBehaviour();
        // The flag limits the offer to one per run, even if the event is sampled in several steps.
        if (!storyOffered && storyMoment >= 0 && animal->HasSampledEvent(kStoryEvent, storyMoment)) {
            storyOffered = true;
            world->OfferPhotoBombStory(animal);
        }
    }
    return AnimalFsmStateAnimation::Update(dt);
}

void AnimalFsmStatePhotoBombAnimation::Exit(FsmState* next)
{
    storyMoment = -1;
    lastCameraPosition = AnimalUnsetPoint();
    AnimalBody* animal = GetAnimal();
    if (animal) {
        animal->SetDraggable(true);
        if (AnimalWorld* world = animal->GetWorld()) {
            int32_t cameraState = -1;
            const bool hasState = world->GetMainCameraStateIndex(cameraState);
            // A camera that reports no state is treated as still held and is released too.
            if (!hasState || cameraState == kPhotoBombCameraState)
                world->RequestMainCameraState(kPauseCameraState, false);
        }
    }
    AnimalFsmStateAnimation::Exit(next);
}
