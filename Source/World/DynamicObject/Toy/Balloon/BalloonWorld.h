#pragma once

// BalloonWorld: what the balloons ask of the systems above the world (the
// player character, its rig, its animation network, drive states, radar and
// interests, the main camera, the inventory and its interactive mode, the
// shop and the balloons' renderers). The balloons sit below those systems,
// so the program's toys wiring makes one implementation and hands it to
// every balloon it makes and to the list-wide steps; tests their own. Main
// thread only.

#include <cstdint>

class DynamicObject;

namespace platform::physics {
class RigidActor;
}

class BalloonWorld {
public:
    virtual ~BalloonWorld() = default;

    // The player character as a holder (an opaque token); null without one.
    virtual const void* GetCharacter() const = 0;
    // The actor of the character's physics-rig part of that name; null
    // without one.
    virtual platform::physics::RigidActor* GetCharacterPartActor(const char* partName) const = 0;
    virtual bool GetCharacterPosition(float outPosition[3]) const = 0;
    // The mass of the character's physical body (kg).
    virtual float GetCharacterMass() const = 0;
    // The actor is a link of the player character's own rig.
    virtual bool IsCharacterLink(const platform::physics::RigidActor* actor) const = 0;
    // The character's Antigravity effect has time left.
    virtual bool HasAntigravity() const = 0;
    // A finger holds the character / the object.
    virtual bool IsCharacterInteracted() const = 0;
    virtual bool IsObjectInteracted(const DynamicObject* object) const = 0;
    // The character's animation network: control parameters and requests
    // by name, its node flags by number, the drive state machine's bits.
    virtual float GetControlParameter(const char* name) const = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    virtual void BroadcastRequest(const char* name) = 0;
    virtual bool IsNetworkFlagSet(int32_t flag) const = 0;
    virtual void RequestDrive(uint32_t bits) = 0;
    // The character's radar tracks and ignores the balloon, or lets it go.
    virtual void SetRadarTracked(const DynamicObject* balloon, bool on) = 0;
    // A tie to the character was made at the point: the dust effect and
    // its one-shot sound.
    virtual void OnCharacterTied(const float position[3]) = 0;
    // The main camera: a world point in screen pixels (y down), the screen
    // size, its position, and its view-projection matrix (rows, the
    // translation in the fourth row) with the viewport's size.
    virtual bool WorldToScreen(const float world[3], float outPixels[2]) const = 0;
    virtual bool GetScreenSize(float outSize[2]) const = 0;
    virtual bool GetCameraPosition(float outPosition[3]) const = 0;
    virtual bool GetViewProjection(float outMatrix[16], float outViewport[2]) const = 0;
    // The inventory of balloons, and the inventory screen's interactive
    // (inflating) mode.
    virtual int32_t GetInventoryCount(const char* itemName) const = 0;
    virtual void RemoveFromInventory(const char* itemName) = 0;
    virtual void OpenInventoryInteractive() = 0;
    virtual void EndInventoryInteractive() = 0;
    // The shop's item id for an item name; empty or null: the shop has none.
    virtual const char* GetShopItemId(const char* itemName) const = 0;
    // The character's interest in an object (a handle above 0), and its end.
    virtual int32_t RegisterInterest(DynamicObject* object, float priority) = 0;
    virtual void UnregisterInterest(int32_t handle) = 0;
    // The largest half-extent of the balloon's drawn shape as its renderer
    // last blended it (m); 0 or less while it has no renderer.
    virtual float GetDrawnRadius(const DynamicObject* balloon) const = 0;
};

// A world of no game: every question answers no (or zero) and every request
// goes nowhere. Tests derive from it and answer what they ask.
class QuietBalloonWorld : public BalloonWorld {
public:
    const void* GetCharacter() const override { return nullptr; }
    platform::physics::RigidActor* GetCharacterPartActor(const char*) const override { return nullptr; }
    bool GetCharacterPosition(float[3]) const override { return false; }
    float GetCharacterMass() const override { return 0.0f; }
    bool IsCharacterLink(const platform::physics::RigidActor*) const override { return false; }
    bool HasAntigravity() const override { return false; }
    bool IsCharacterInteracted() const override { return false; }
    bool IsObjectInteracted(const DynamicObject*) const override { return false; }
    float GetControlParameter(const char*) const override { return 0.0f; }
    void SetControlParameter(const char*, float) override {}
    void BroadcastRequest(const char*) override {}
    bool IsNetworkFlagSet(int32_t) const override { return false; }
    void RequestDrive(uint32_t) override {}
    void SetRadarTracked(const DynamicObject*, bool) override {}
    void OnCharacterTied(const float[3]) override {}
    bool WorldToScreen(const float[3], float[2]) const override { return false; }
    bool GetScreenSize(float[2]) const override { return false; }
    bool GetCameraPosition(float[3]) const override { return false; }
    bool GetViewProjection(float[16], float[2]) const override { return false; }
    int32_t GetInventoryCount(const char*) const override { return 0; }
    void RemoveFromInventory(const char*) override {}
    void OpenInventoryInteractive() override {}
    void EndInventoryInteractive() override {}
    const char* GetShopItemId(const char*) const override { return nullptr; }
    int32_t RegisterInterest(DynamicObject*, float) override { return 0; }
    void UnregisterInterest(int32_t) override {}
    float GetDrawnRadius(const DynamicObject*) const override { return 0.0f; }
};
