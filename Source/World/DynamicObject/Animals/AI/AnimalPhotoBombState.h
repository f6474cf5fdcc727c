#pragma once

// The photo bomb: the main camera is held in its photo-bomb state, the
// animal jumps in front of the lens at a random angle around the view
// centre and keeps its place in the picture while its clip plays; one of
// five marked moments of the clip (event 70) offers the photo story. A
// camera moved on sends the animal off as a physical body; at the end the
// camera is handed to its pause state unless it was moved on.

#include "AnimalBody.h"
#include "AnimalFsmStateAnimation.h"

class AnimalFsmStatePhotoBombAnimation : public AnimalFsmStateAnimation {
public:
    static constexpr int32_t kPhotoBombCameraState = 11;
    static constexpr int32_t kPauseCameraState = 5;
    static constexpr int32_t kStoryEvent = 70;
    static constexpr int32_t kStoryMoments = 5;

    static AnimalFsmStatePhotoBombAnimation* Create(const char* name, AnimalFsm* machine,
                                                    const AnimationRequest& request, float viewDistance, float spread);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    // The camera-space offset at angle theta; zero for an aspect not above
    // 0. Its depth divides by atan of half the field of view, as the
    // placement was tuned.
    static QMP::Vector3 CameraOffset(float theta, float viewDistance, float spread, float fieldOfView, float aspect);
    // The animal's pose for a camera pose and offset: the camera's
    // orientation rolled by theta + pi/2 about its forward axis, then half
    // a turn about its own up axis, so the animal faces the lens.
    static void CameraPose(const QMP::Vector3& cameraPosition, const QMP::Quat& cameraOrientation,
                           const QMP::Vector3& offset, float theta, QMP::Vector3& outPosition,
                           QMP::Quat& outOrientation);

    float viewDistance = 0.0f;
    float spread = 0.0f;
    QMP::Vector3 lastCameraPosition = AnimalUnsetPoint();
    int32_t storyMoment = -1;
    bool storyOffered = false;
};
