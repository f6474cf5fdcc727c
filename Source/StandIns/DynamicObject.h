#pragma once

// Stand-in for DynamicObject until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

struct TavDictionaryEntry;

namespace platform::physics {
class RigidDynamic;
}

// A world object as its callers see it: tests make the live world's objects
// with Add and set what the object answers; the stand-in owns them until
// DestroyAll.
class DynamicObject {
public:
    static void InitialiseSystem();
    // Also destroys every stand-in object.
    static void DestroyAll();
    static int32_t FindAllWithLabel(const char* label);
    // Appends the live objects with that label / factory type.
    static void FindAllWithLabel(const char* label, std::vector<DynamicObject*>* out);
    static void FindAllByFactoryType(const char* factoryType, std::vector<DynamicObject*>* out);
    static void RemoveAllPlacedObjects();
    static void DetachInventoryUsage();
    static void ReattachInventoryUsage();
    // Creates an object of the named object spec at the position (no
    // orientation) with the settings object the object reads; the stand-in
    // answers a new live object of that spec name.
    static DynamicObject* CreateFromSpecification(const char* spec, const float position[3],
                                                  const TavDictionaryEntry* settings);
    // A new live stand-in object (tests).
    static DynamicObject* Add(const char* specName, const char* shopName, const char* factoryType);
    // Destroys the stand-in objects without recording (the answers' reset).
    static void ClearStandIns();
    // The live stand-in objects, oldest first.
    static const std::vector<DynamicObject*>& GetAll();
    // Tests: called with every object CreateFromSpecification makes (to give
    // it a body, for example); null removes it.
    using CreateHook = void (*)(DynamicObject* object);
    static void SetCreateHook(CreateHook hook);
    // Removes the live object and frees it (recorded); null does nothing.
    static void Destroy(DynamicObject* object);

    // Its object spec's own name, and that spec's shop item id; empty: none.
    const char* GetSpecificationName() const { return specName.c_str(); }
    bool HasSpecification() const { return !specName.empty(); }
    const char* GetShopName() const { return shopName.c_str(); }
    const char* GetName() const { return name.c_str(); }
    // The root actor's position (w 1).
    void GetRootPosition(float out[4]) const;
    // Plays the object's experience effects (counted).
    void PlayXpEffects();
    void ApplyForceToAllBodies(const float force[3]);
    // Plays the named audio event / render effect on the object (recorded).
    void PlayAudioEvent(const char* event);
    void PlayEffect(const char* effect);

    std::string specName;
    std::string shopName;
    std::string factoryType;
    std::string name;
    std::vector<std::string> labels;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool hasBody = true;
    bool hasUsage = false;
    float usageValue = 0.0f;
    int32_t xpEffectsPlayed = 0;
    float appliedForce[3] = {};
    // Orientation (x, y, z, w) it was created with.
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The physics entity's root actor (borrowed from the test; null: none).
    platform::physics::RigidDynamic* rootActor = nullptr;
    // The object flag (cleared while a thrower holds it) and the seconds
    // it lives (0: for ever).
    bool objectFlag = true;
    float lifespan = 0.0f;
};
