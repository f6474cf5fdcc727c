#pragma once

// DynamicObjectWorld: what the world's objects tell, or ask of, the systems
// above the world (the minigames, object placement, the experience and
// durability screens, the shop, the player character, the idle hints, the
// objects' renderers) and the player's profile they read and write (an item
// back to the inventory, its usage record, the drop clock). The objects sit
// below those systems, so the program hands its implementation to the
// plain-object factory it registers (PlainObjectFactory), and each object
// keeps the one it was made with; tests register their own.
//
// Every notice does nothing here and every question answers no (no player,
// no shop item, no profile): that is what an object made without a
// plain-object factory sees.
// Main thread only.

#include <cstdint>

class DynamicObject;
class Entity;
class ProfileSource;
struct TavDictionaryEntry;
struct TavJSONValue;

class DynamicObjectWorld {
public:
    virtual ~DynamicObjectWorld() = default;

    // An object goes (destroyed or deleted): the active minigame, the
    // waypoints, grab points, balloons and idle hints let go of it.
    virtual void OnObjectRemoved(DynamicObject*) {}
    // An object with a hints component was made: the idle hints list it.
    virtual void RegisterHints(DynamicObject*) {}

    // The object is the one object placement has picked while it runs.
    virtual bool IsSelectedInPlacement(const DynamicObject*) const { return false; }
    virtual bool IsMinigameActive() const { return false; }
    // Experience for a use, at the object's position (w 1).
    virtual void AwardXp(int32_t, const float[4]) {}
    // The durability bar of the object's shop item from one used percentage
    // to another.
    virtual void ShowDurability(const char*, float, float) {}
    // Whether the shop sells an item of that id.
    virtual bool HasShopItem(const char*) const { return false; }

    // The player's profile (ProfileSource::None here). Asked each time: the
    // profile may be made again while the world stays.
    virtual const ProfileSource& GetProfileSource() const;

    // The player character's entity (contacts with it wear objects) and its
    // hip box centre; null / false without a player.
    virtual Entity* GetPlayerEntity() const { return nullptr; }
    virtual bool GetPlayerHipPosition(float[3]) const { return false; }

    // The object's renderer: switches a named effect of its effect set (state
    // 1 plays it once), and writes and reads the effects' saved state
    // ("RenderEffects") inside the object's saved data.
    virtual void SetEffectActive(DynamicObject*, const char*, int32_t) {}
    virtual void SaveRenderEffects(DynamicObject*, TavDictionaryEntry*) {}
    virtual void LoadRenderEffects(DynamicObject*, const TavJSONValue*) {}
};
