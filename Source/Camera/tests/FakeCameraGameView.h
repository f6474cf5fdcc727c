/*
 * Answers the camera module's questions about the game straight from public fields, with no game
 * logic behind them, so a test changes the world by writing a field between two updates.
 * Character, routine, minigame and navigator answers are gated by their own state, and getters
 * with an output write it even when they return false. World objects come from Add, and the
 * pointers it returns stay good until Reset or the end of the fake.
 */
#pragma once

// A game around the camera that a test sets field by field: a character
// with framing bounds, flags, routine, navigator; a minigame with zones and
// an item; labelled stand-in objects (addresses of ObjectSlot records, never
// dereferenced as world objects); the default-view node. Handed to the
// camera module or to the state or rule under test.

#include "AI/CameraGameView.h"
#include "Camera/CameraFrameTarget.h"
#include "MarginBounds.h"
#include "Tav3dAnimation.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class FakeCameraGameView : public CameraGameView {
public:
    struct ObjectSlot {
        std::string label;
        // Add sets this equal to root; a test that needs the two to differ changes it through
        // Slot.
        Vector4 position{0, 0, 0, 1};
        Vector4 root{0, 0, 0, 1};
        bool touched = false;
        ObjectFramingBounds framing;
    };

    FakeCameraGameView()
    {
        Tav3dTransformKey key;
        key.translation[0] = 3.0f;
        key.translation[1] = 2.0f;
        key.translation[2] = 12.0f;
        key.translation[3] = 1.0f;
        key.extra = 50.0f;
        node.keys.push_back(key);
        // Has to match the single key pushed above. SetTiming runs last, once keys, count and rate
        // are in place.
        node.keyCount = 1;
        node.keyRate = 30.0f;
        node.SetTiming();
    }
    FakeCameraGameView(const FakeCameraGameView&) = delete;
    FakeCameraGameView& operator=(const FakeCameraGameView&) = delete;

    // Back to a character at the origin doing nothing, no objects.
    void Reset()
    {
        // The framing bounds, the character's box, the frame targets, the destination, the
        // placement position and the node are not touched here, so a test that changed one of them
        // has to set it back itself.
        character = true;
        characterPosition = Vector4(0, 0, 0, 1);
        characterVelocity = Vector4(0, 0, 0, 0);
        primaryFlags.reset();
        combinedFlags.reset();
        freefallDistance = 0.0f;
        routineKind = 0;
        routineTarget = nullptr;
        moveState = kMoveStopped;
        markerActive = false;
        minigameType = 0;
        minigameItem = nullptr;
        zones.clear();
        // Frees the slots, so every object pointer handed out before is dead; routineTarget and
        // minigameItem are nulled above and cannot dangle.
        objects.clear();
        labelHashes.clear();
        collectScreenOpen = customisation = placing = false;
        hasNode = true;
        environment = true;
    }

    DynamicObject* Add(const char* label, const Vector4& root)
    {
        objects.push_back(std::make_unique<ObjectSlot>());
        objects.back()->label = label;
        objects.back()->root = root;
        objects.back()->position = root;
        return Object(objects.size() - 1);
    }
    // The address is a slot's, not a real DynamicObject's: it may be compared and passed back to
    // this view, but has to go through Slot before anything is read from it.
    DynamicObject* Object(size_t i) const { return reinterpret_cast<DynamicObject*>(objects[i].get()); }
    static ObjectSlot* Slot(const DynamicObject* o)
    {
        return reinterpret_cast<ObjectSlot*>(const_cast<DynamicObject*>(o));
    }

    bool HasCharacter() const override { return character; }
    bool GetCharacterPosition(Vector4* out) const override
    {
        *out = characterPosition;
        return character;
    }
    bool GetCharacterVelocity(Vector4* out) const override
    {
        *out = characterVelocity;
        return character;
    }
    ObjectFramingBounds* GetCharacterFramingBounds() override { return character ? &characterFraming : nullptr; }
    bool HasAnimationFlag(uint32_t flag, bool combined) const override
    {
        // The range check comes before test(), which throws for an index of 256 or more. combined
        // picks the set: a flag set only in primaryFlags is absent when combined is true.
        return character && flag < 256 && (combined ? combinedFlags : primaryFlags).test(flag);
    }
    float GetFreefallDistanceToGround() const override { return freefallDistance; }
    bool GetCharacterBounds(Aabb* out) const override
    {
        *out = characterBox;
        return character;
    }
    int32_t GetCurrentRoutineKind() const override { return character ? routineKind : 0; }
    // An idle character has routineKind 0, so HasRoutine(0) is true for it and GetRoutineTarget(0)
    // gives routineTarget.
    bool HasRoutine(int32_t kind) const override { return character && kind == routineKind; }
    DynamicObject* GetRoutineTarget(int32_t kind) const override
    {
        return HasRoutine(kind) ? routineTarget : nullptr;
    }
    CameraFrameTarget* GetSkatingFrameTarget() override
    {
        return HasRoutine(RoutineKind::kSkating) ? &routineFrameTarget : nullptr;
    }
    int32_t GetNavigatorMoveState() const override { return moveState; }
    bool GetNavigatorDestination(Vector4* out) const override
    {
        *out = destination;
        return moveState != kMoveStopped;
    }
    bool IsDestinationMarkerActive() const override { return markerActive; }
    int32_t GetActiveMinigameType() const override { return minigameType; }
    DynamicObject* GetMinigameItem() const override { return minigameType ? minigameItem : nullptr; }
    CameraFrameTarget* GetMinigameFrameTarget() override { return minigameType ? &minigameFrameTarget : nullptr; }
    uint32_t GetZoneCount() const override { return static_cast<uint32_t>(zones.size()); }
    // There is no range check: i has to be below GetZoneCount().
    Zone GetZone(uint32_t i) const override { return zones[i]; }

    bool GetObjectPosition(const DynamicObject* o, Vector4* out) const override
    {
        *out = Slot(o)->position;
        return true;
    }
    bool GetObjectRootPosition(const DynamicObject* o, Vector4* out) const override
    {
        *out = Slot(o)->root;
        return true;
    }
    // The bounds are centred on position, not on root, with a fixed size of 2 on each axis.
    bool GetObjectWorldBounds(const DynamicObject* o, Vector4* outCentre, Vector4* outSize) const override
    {
        *outCentre = Slot(o)->position;
        *outSize = Vector4(2, 2, 2, 0);
        return true;
    }
    bool ObjectHasLabel(const DynamicObject* o, const char* label) const override
    {
        return Slot(o)->label == label;
    }
    void ForEachObjectWithLabel(const char* label, void (*visit)(DynamicObject*, void*), void* context) override
    {
        // Goes by index in the order of adding, so a visit that adds objects does not break the
        // loop, though new ones with the same label are visited too.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->label == label)
                visit(Object(i), context);
    }
    bool IsObjectBeingInteractedWith(const DynamicObject* o) const override { return Slot(o)->touched; }
    ObjectFramingBounds* GetObjectFramingBounds(const DynamicObject* o) override { return &Slot(o)->framing; }
    DynamicObject* FindFirstObjectWithLabel(uint32_t hash) const override
    {
        // labelHashes runs parallel to objects and is filled by the test; nothing here computes it
        // from the label. With two objects and one hash, only the first object can be found.
        for (size_t i = 0; i < objects.size(); ++i)
            if (labelHashes.size() > i && labelHashes[i] == hash)
                return Object(i);
        return nullptr;
    }
    bool IsCollectScreenOpen() const override { return collectScreenOpen; }
    bool IsCustomisationMode() const override { return customisation; }
    bool GetPlacementObjectPosition(Vector4* out) const override
    {
        *out = placement;
        return placing;
    }
    bool HasEnvironment() const override { return environment; }
    Tav3dAnimation* FindNode(const char* name) override
    {
        return hasNode && std::strcmp(name, "CAM_DEFAULTVIEW") == 0 ? &node : nullptr;
    }
    const char* GetEnvironmentName() const override { return "Media/Environment/Courtyard/Courtyard_ENV.t3d"; }

    bool character = true;
    Vector4 characterPosition{0, 0, 0, 1};
    Vector4 characterVelocity{0, 0, 0, 0};
    ObjectFramingBounds characterFraming;
    std::bitset<256> primaryFlags;
    std::bitset<256> combinedFlags;
    float freefallDistance = 0.0f;
    // This box does not follow characterPosition: with the character moved to x = 5 it still spans
    // -0.3 to 0.3, so a test has to move both.
    Aabb characterBox{Vector4(-0.3f, 0, -0.3f, 0), Vector4(0.3f, 1.2f, 0.3f, 0)};
    int32_t routineKind = 0;
    DynamicObject* routineTarget = nullptr;
    CameraFrameTarget routineFrameTarget;
    int32_t moveState = kMoveStopped;
    Vector4 destination{0, 0, 0, 1};
    bool markerActive = false;
    int32_t minigameType = 0;
    DynamicObject* minigameItem = nullptr;
    CameraFrameTarget minigameFrameTarget;
    std::vector<Zone> zones;
    // Each slot has its own allocation, so growing the vector does not move the slots and the
    // pointers given out stay valid.
    std::vector<std::unique_ptr<ObjectSlot>> objects;
    std::vector<uint32_t> labelHashes;
    bool collectScreenOpen = false;
    bool customisation = false;
    bool placing = false;
    Vector4 placement{0, 0, 0, 1};
    bool hasNode = true;
    bool environment = true;
    Tav3dAnimation node;
};
