#pragma once

// Stand-in for XpOrb until the system is built: an orb as the punch-bag
// minigame handles one (tests make it). The change that builds the system
// deletes this file.

#include <cstdint>

class DynamicObject;

class XpOrb {
public:
    // Lets the orb go with a random upward impulse (recorded).
    static void Launch(XpOrb* orb);
    static void SetColour(XpOrb* orb, const float colour[4]);
    // Spawns orbs worth xp at the object (recorded).
    static void SpawnAtObject(const DynamicObject* object, int32_t xp);
    // The root actor, the identity contacts name it by.
    const void* GetRootActor() const { return this; }
    bool HasDynamicRoot() const { return dynamicRoot; }
    void GetPosition(float out[4]) const;
    // Adds an acceleration to the root body for this step (accumulated).
    void AddAcceleration(const float acceleration[3]);
    void SetValue(int32_t xp) { value = xp; }

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float acceleration[3] = {};
    int32_t value = 0;
    bool launched = false;
    bool dynamicRoot = true;
};
