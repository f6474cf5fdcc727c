#pragma once

// The game's wiring of the world's objects: the worlds through which they ask
// the systems above them, what the profile and the stand-ins below the world
// ask of them, and their start-up and shut-down. Kept apart so the wiring's
// callers need not see the object classes.

#include <cstdint>
#include <memory>

class BalloonWorld;
class CompositionPart;
class ProfileSource;
namespace InteractionBalloons {
class World;
}
class TavDictionary;
class TavJSON;
struct TavDictionaryEntry;

class WorldObjectHooks {
public:
    // The objects' renderers are those of `render` (GameRenderWiring's part;
    // null: none), and the profile they read and write is `profile`'s; both
    // outlive the wiring.
    WorldObjectHooks(CompositionPart* render, const ProfileSource& profile);
    ~WorldObjectHooks();
    WorldObjectHooks(const WorldObjectHooks&) = delete;
    WorldObjectHooks& operator=(const WorldObjectHooks&) = delete;

    // Installs the objects' worlds and hooks and the stand-ins' readers;
    // Remove takes them away again. One wiring is installed at a time, and it
    // outlives its installation.
    void Install();
    void Remove();
    // What the fingers do to balloons in this wiring's world; it lives as
    // long as the wiring.
    InteractionBalloons::World& GetInteractionBalloons();
    // What this wiring's balloons ask of the game; it lives as long as the
    // wiring.
    BalloonWorld& GetBalloonWorld();
    // The game's de-initialisation: the snow the snow machines share goes.
    void DestroySharedSnow();

    // What the profile asks of the objects: the repairable objects' hold on
    // their inventory items' usage records let go and taken again, an object
    // made from an object spec, the saved objects written as "ITEMS" and
    // those of a saved world made (the number made).
    static void DetachInventoryUsage();
    static void ReattachInventoryUsage();
    static void CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings);
    static void SaveWorldObjects(TavDictionary* dictionary);
    static int32_t LoadWorldObjects(const TavJSON& document);
    // Resets the object registry's counters (Initialise Game).
    static void InitialiseObjects();
    // Deletes every object (Deinitialise Game).
    static void DestroyObjects();
    // The number of objects carrying the label.
    static int32_t CountWithLabel(const char* label);

private:
    struct Worlds;
    std::unique_ptr<Worlds> m_worlds;
};
