/*
 * Freezes a camera's pose, projection and the character's bounds in Snapshot, so that Test can
 * then try different fields of view against that same state until Reset clears it.
 */
#include "CameraViewCheck.h"

#include "AI/CameraGameView.h"
#include "Camera/Camera.h"

CharacterVisibilityCheck::CharacterVisibilityCheck(const Camera* inCamera, const CameraGameView* inGame)
    : camera(inCamera), game(inGame), hasCharacter(inGame && inGame->HasCharacter())
{
}

void CharacterVisibilityCheck::Snapshot()
{
    if (!camera)
        return;
    // A viewport without height gives an aspect of 0 instead of a division by zero.
    const float aspect = camera->viewportHeight > 0.0f ? camera->viewportWidth / camera->viewportHeight : 0.0f;
    projection.Set(0.0f, aspect, camera->projection.nearDistance, camera->projection.farDistance);
    pose = TargetPose(camera->position, camera->orientation);
    if (hasCharacter)
        game->GetCharacterBounds(&characterBounds);
}

bool CharacterVisibilityCheck::Test(const float& fieldOfViewDegrees)
{
    projection.SetFieldOfView(fieldOfViewDegrees * 3.1415927f / 180.0f);
    Plane planes[6];
    Frustum::Build(projection, pose, planes);
    // The bottom and top limits only.
    TavArray<Plane> vertical;
    // The side planes are left out, so a box beyond the left or right edge can still pass.
    vertical.PushBack(planes[2]);
    vertical.PushBack(planes[3]);
    return Frustum::ClassifyBoxAgainstList(vertical, characterBounds) == Frustum::kInside;
}

void CharacterVisibilityCheck::Reset()
{
    characterBounds = Aabb();
    projection = CameraProjection();
    pose = TargetPose();
}
