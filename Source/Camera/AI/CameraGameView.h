#pragma once

// What the game's camera states and rules read of the game around them: the
// player character, its AI director and navigator, the running minigame and
// its zones, the screens that hold the camera, object placement and the
// level's environment. The camera sits below the systems that own these, so
// it reads them through this one interface. The program's composition makes
// a view that asks the real systems and hands it to the camera module, which
// hands it on to the states and rules it builds; tests hand fakes. The base
// class itself gives every question the "nothing there" answer.
//
// Main thread only. Nothing here allocates.

#include "Camera/CameraGeometry.h"
#include "MinigameType.h"
#include "RoutineKind.h"

#include <cstdint>

class DynamicObject;
class ObjectFramingBounds;
class Tav3dAnimation;
struct CameraFrameTarget;

class CameraGameView {
public:
    // Animation-state flags the camera looks at.
    static constexpr uint32_t kFlagLocomotion = 4;
    static constexpr uint32_t kFlagToLocomotion = 5;
    static constexpr uint32_t kFlagSleepingIdle = 21;
    static constexpr uint32_t kFlagNoAnimation = 40;
    static constexpr uint32_t kFlagFreefall = 45;
    static constexpr uint32_t kFlagEntrance = 121;
    // The navigator's move states the camera tells apart.
    static constexpr int32_t kMoveStopped = -1;
    static constexpr int32_t kMoveArrived = 2;

    // One active minigame zone.
    struct Zone {
        Vector4 centre;
        float radius = 0.0f;
        // The navigator's destination marker is shown as a marker zone.
        bool marker = false;
    };

    virtual ~CameraGameView() = default;

    // Called once at the start of every camera update, before the state
    // machine runs (a view may refresh what it caches here).
    virtual void BeginFrame() {}

    // ---- The player character (the world's first character).
    virtual bool HasCharacter() const { return false; }
    // Its position and linear velocity (m/s); false without a character.
    virtual bool GetCharacterPosition([[maybe_unused]] Vector4* out) const { return false; }
    virtual bool GetCharacterVelocity([[maybe_unused]] Vector4* out) const { return false; }
    // Its framing bounds (screen box and view window); null without one.
    virtual ObjectFramingBounds* GetCharacterFramingBounds() { return nullptr; }
    // Bit `flag` of its primary animation-state flag set (combined = false)
    // or of the union of its flag sets (combined = true).
    virtual bool HasAnimationFlag([[maybe_unused]] uint32_t flag, [[maybe_unused]] bool combined) const
    {
        return false;
    }
    // The network's "ControlParameters|FreefallDistanceToGround"; 0 without.
    virtual float GetFreefallDistanceToGround() const { return 0.0f; }
    // The world box of its physics rig; false without one.
    virtual bool GetCharacterBounds([[maybe_unused]] Aabb* out) const { return false; }

    // ---- Its AI director and navigator.
    // The kind of the current routine; 0 without a character or routine.
    virtual int32_t GetCurrentRoutineKind() const { return 0; }
    // Whether the director has a routine of the kind, and its target object.
    virtual bool HasRoutine([[maybe_unused]] int32_t kind) const { return false; }
    virtual DynamicObject* GetRoutineTarget([[maybe_unused]] int32_t kind) const { return nullptr; }
    // The Investigate routine's current object.
    virtual DynamicObject* GetInvestigatedObject() const { return nullptr; }
    // The Skating routine's frame target; null without the routine.
    virtual CameraFrameTarget* GetSkatingFrameTarget() { return nullptr; }
    // The navigator's move state (-1 stopped, 2 arrived, others moving).
    virtual int32_t GetNavigatorMoveState() const { return kMoveStopped; }
    // Its destination; false without one.
    virtual bool GetNavigatorDestination([[maybe_unused]] Vector4* out) const { return false; }
    // Whether the destination marker exists and is active.
    virtual bool IsDestinationMarkerActive() const { return false; }

    // ---- Minigames.
    // 0 when none runs.
    virtual int32_t GetActiveMinigameType() const { return kMinigameNone; }
    virtual DynamicObject* GetMinigameItem() const { return nullptr; }
    // The active minigame's camera frame target; null without a minigame.
    virtual CameraFrameTarget* GetMinigameFrameTarget() { return nullptr; }
    // The active minigame zones in list order.
    virtual uint32_t GetZoneCount() const { return 0; }
    virtual Zone GetZone([[maybe_unused]] uint32_t index) const { return Zone(); }

    // ---- World objects.
    // Entity position, physics root position, world bounds (centre and
    // size); false when the object has none.
    virtual bool GetObjectPosition(const DynamicObject* object, Vector4* out) const;
    virtual bool GetObjectRootPosition(const DynamicObject* object, Vector4* out) const;
    virtual bool GetObjectWorldBounds(const DynamicObject* object, Vector4* outCentre, Vector4* outSize) const;
    // Whether the object's label set holds the label.
    virtual bool ObjectHasLabel(const DynamicObject* object, const char* label) const;
    // Calls visit for every live object with the label, in list order.
    virtual void ForEachObjectWithLabel(const char* label, void (*visit)(DynamicObject*, void*), void* context);
    // Whether the player is touching the object.
    virtual bool IsObjectBeingInteractedWith([[maybe_unused]] const DynamicObject* object) const { return false; }
    // The object's framing bounds; null when it has none.
    virtual ObjectFramingBounds* GetObjectFramingBounds([[maybe_unused]] const DynamicObject* object)
    {
        return nullptr;
    }
    // The object with the label hash (first in list order), or null.
    virtual DynamicObject* FindFirstObjectWithLabel(uint32_t labelHash) const;

    // ---- Screens and placement.
    // The resource generator's collect screen is open.
    virtual bool IsCollectScreenOpen() const { return false; }
    // The inventory screen's customisation mode is on.
    virtual bool IsCustomisationMode() const { return false; }
    // The position of the object being placed; false while none is selected.
    virtual bool GetPlacementObjectPosition([[maybe_unused]] Vector4* out) const { return false; }

    // ---- The level's environment.
    // Whether the level's environment model is loaded (a level whose model
    // failed to load is played without it).
    virtual bool HasEnvironment() const { return false; }
    // The environment's transform node of that name; null when there is
    // none.
    virtual Tav3dAnimation* FindNode([[maybe_unused]] const char* name) { return nullptr; }
    // The environment's file, for messages.
    virtual const char* GetEnvironmentName() const { return "(no environment)"; }
};
