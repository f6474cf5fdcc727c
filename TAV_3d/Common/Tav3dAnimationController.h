#pragma once

// Plays the model's scene animations on one instance: one running time for
// the instance and an offset per channel (sub-instance, joint, texture
// placement). Each update samples the selected scene animation on every
// channel and writes sub-instance local transforms and visibility, joint
// local transforms and texture-placement matrices.
//
// Animations are not mixed by weight. A transition from one animation to
// the next is made by each channel on its own once the current animation's
// track on that channel has completed a loop since the request; the mode
// says what a channel that has switched plays until every channel has:
//   0: current's last pose; then all play next at the running time,
//   1: next from its start (its offset becomes -time); then all go on,
//   2: current's last pose; then time and offsets restart at 0.
// A channel without a track for the animation writes nothing and keeps its
// last values. Main thread; the caller advances `time` (seconds) before
// each Update.

#include <cstdint>
#include <vector>

class Tav3dInstance;
struct Tav3dPlacementKey;
struct TavMatrix;

class Tav3dInstanceAnimationController {
public:
    enum : int32_t { kIdle = 0, kTransition = 1, kTransitionDone = 2 };

    struct Channel {
        double offset = 0.0;
        uint8_t switched = 0;
        uint8_t hold = 0;
    };

    // Made by Tav3dInstance::CreateAnimationController, linked at the head
    // of the instance's list; Destroy unlinks and frees it (null ignored).
    static void Destroy(Tav3dInstanceAnimationController* controller);

    // current = the name's index in "Scene-Animations" (-1 when unknown),
    // no transition pending; time, state and channels unchanged. Answers
    // current.
    int32_t SetAnimation(const char* name, uint8_t loopIn);
    // A transition of `mode` from one animation to another, from the play
    // position now.
    void SetTransition(const char* fromName, const char* toName, int32_t modeIn, uint8_t nextLoopIn);
    // The transition step, then every channel sampled and written.
    void Update();

    // The texture matrix of a placement key, applied to the row vector
    // (u, v, 1, 0): T(-0.5, -0.5) R(angle) T(0.5, 0.5) S(scale) T(-offset),
    // the translation in the third row.
    static void PlacementMatrix(const Tav3dPlacementKey& key, TavMatrix& out);

    int32_t current = -1;
    int32_t next = -1;
    int32_t mode = 0;
    int32_t state = kIdle;
    Tav3dInstance* owner = nullptr;
    uint8_t loop = 1;
    double time = 0.0;
    uint8_t savedLoop = 1;
    double savedTime = 0.0;
    uint8_t nextLoop = 1;
    std::vector<Channel> nodeChannels;
    std::vector<Channel> jointChannels;
    std::vector<Channel> placementChannels;
    Tav3dInstanceAnimationController* nextController = nullptr;
    Tav3dInstanceAnimationController* previousController = nullptr;

private:
    friend class Tav3dInstance;
    explicit Tav3dInstanceAnimationController(Tav3dInstance* instance);
    // Channel kinds: 0 node, 1 joint, 2 placement.
    int32_t FindTrack(int32_t kind, int32_t index, int32_t animation) const;
    int32_t KeyCount(int32_t kind, int32_t track) const;
    int32_t LoopCount(int32_t kind, int32_t track, uint8_t loopFlag, double at) const;
    void Write(int32_t kind, int32_t index, int32_t track, uint8_t loopFlag, double at);
};
