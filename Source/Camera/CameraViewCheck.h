#pragma once

// Two small checks of the main camera that share one interface: capture the
// camera (Snapshot), answer a yes/no question for a trial field of view
// (Test, degrees) and forget the capture (Reset). CharacterVisibilityCheck
// answers whether the character's box would lie strictly between the top
// and bottom limits of the view at that field of view (width is not tested);
// FieldOfViewEqualityCheck whether the trial equals its stored value. The
// camera manager makes one of each and deletes them; nothing consults them
// during play.

#include "Camera/CameraGeometry.h"
#include "Camera/CameraProjection.h"

class Camera;
class CameraGameView;

class CameraViewCheck {
public:
    virtual ~CameraViewCheck() = default;
    virtual void Snapshot() = 0;
    virtual bool Test(const float& fieldOfViewDegrees) = 0;
    virtual void Reset() = 0;
};

class CharacterVisibilityCheck : public CameraViewCheck {
public:
    // Neither is owned; hasCharacter says whether the game had a character
    // when the check was made.
    CharacterVisibilityCheck(const Camera* inCamera, const CameraGameView* inGame);
    // The lens (field of view 0, the camera's aspect and clip distances), the
    // camera's pose and the character's box (kept without a character).
    void Snapshot() override;
    bool Test(const float& fieldOfViewDegrees) override;
    void Reset() override;

    const Camera* camera;
    const CameraGameView* game;
    bool hasCharacter;
    Aabb characterBounds;
    CameraProjection projection;
    TargetPose pose;
};

class FieldOfViewEqualityCheck : public CameraViewCheck {
public:
    explicit FieldOfViewEqualityCheck(const Camera* inCamera) : camera(inCamera) {}
    void Snapshot() override {}
    // Exactly equal (NaN never is).
    bool Test(const float& fieldOfViewDegrees) override { return fieldOfViewDegrees == fieldOfView; }
    void Reset() override {}

    const Camera* camera;
    float fieldOfView = 0.0f;
};
