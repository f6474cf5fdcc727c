#pragma once

// Pointing hints at objects the player has not tried yet. Every placed object
// of a kind whose hint the player has not completed is listed; each frame the
// one whose anchor lies nearest the middle of the screen shows its hint.
// Inside a training minigame the minigame's own prompt shows instead.
//
// A hint is keyed "idle_hint_" + the object spec's FactoryType and
// is pending while the key is not among the profile's seen instructions.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class Tav3dCamera;

namespace IdleHints {

enum HintKind : int32_t { kNone = 0, kPoint = 1, kPointAndTarget = 2 };

// What a hints component fills for display: the anchor (and for kind 2 the
// target) in world space, and the hint's text id (valid for the frame).
struct HintRecord {
    int32_t kind = kNone;
    float anchor[3] = {};
    float target[3] = {};
    const char* textId = "";
    // The world box of the object the hint names, when it has one: the
    // bubble stands clear of all of it, not only of the anchor.
    bool hasBounds = false;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
};

// An object that may carry a hints component (the world's dynamic objects
// implement it).
class HintedObject {
public:
    virtual ~HintedObject() = default;
    virtual bool HasHintsComponent() const = 0;
    virtual const char* GetSpecificationName() const = 0;
    // The hints component's record for this frame.
    virtual void GetTargetPosition(float dt, HintRecord* outRecord) = 0;
};

// What the hints read of the game around them, implemented once by the game
// (GameMain).
class Environment {
public:
    virtual ~Environment() = default;

    // Null without a camera.
    virtual const Tav3dCamera* GetMainCamera() = 0;
    virtual bool IsPlacementActive() = 0;
    // At least one frame has been rendered.
    virtual bool WasFrameRendered() = 0;
    virtual bool IsMinigameRunning() = 0;
    // The running minigame fills the record with its prompt.
    virtual void GetMinigamePrompt(HintRecord* outRecord) = 0;
    virtual int32_t GetScreenWidth() = 0;
    virtual int32_t GetScreenHeight() = 0;
};
// Not owned; it outlives its installation. Null: none, so every answer is
// false, nothing or 0.
void SetEnvironment(Environment* environment);

void MarkSeen(const char* name);
bool IsUnseen(const char* name);
// Whether the hint of the object spec's factory type is pending (false
// for an unknown object spec).
bool HasPendingHint(const char* specName);
bool IsHintPending(const HintedObject& object);
// Lists the object when it has a hints component and its hint is pending.
void RegisterObject(HintedObject* object);
// The player used the object: it leaves the list and its key is seen.
void CompleteHint(HintedObject* object);
// Marks the hint of the object spec's kind seen, for a caller that holds no
// hinted object (the object itself stays listed).
void CompleteHintForSpec(const char* specName);
void UnregisterObject(HintedObject* object);
size_t GetListedCount();

void Update(float dt);
// Whether a hint is on screen.
bool IsShown();
// An empty list and no hint shown (tests).
void Reset();

} // namespace IdleHints
