#pragma once

// CoreItemWorld: what the core items ask of the game above the world (the
// profile's cart levels and unlocks, the resource generators, the player
// character, the objects' renderers, the collect screen, flow events,
// screens, sounds, the tutorial and the hotspots). The core items sit below
// those systems, so the program hands its implementation to the factory that
// makes them (CoreItemFactory), and each item keeps the one it was made
// with; tests their own.
//
// Every question has a harmless answer here (no, a level 0, -1 for an effect
// the renderer lacks) and every request does nothing. Main thread only.

#include <cstdint>

class CoreItem;
class DynamicObject;

class CoreItemWorld {
public:
    virtual ~CoreItemWorld() = default;

    // --- The profile and the resources.
    // The player's cart-upgrade level of a resource ("coin": the coin sack).
    virtual int32_t GetCartLevel(const char*) const { return 0; }
    virtual bool IsUnlocked(const char*, const char*) const { return false; }
    // Whether a resource generator holds the resource, and whether its
    // produce is ready to collect.
    virtual bool HasResource(const char*) const { return false; }
    virtual bool IsResourceReady(const char*) const { return false; }

    // --- The player character.
    virtual bool IsCharacterSleeping() const { return false; }
    // Its position; false without one.
    virtual bool GetCharacterPosition(float[3]) const { return false; }
    // Its running routine kind (-1 without one).
    virtual int32_t GetCharacterRoutineKind() const { return -1; }
    // A belt colour at exactly that belt index, and the player's level.
    virtual bool HasBeltColour(int32_t) const { return false; }
    virtual int32_t GetPlayerLevel() const { return 0; }

    // --- The object's renderer.
    // A named effect's activation (0 off, 1 one cycle, 2 repeating), -1 when
    // the renderer has no such effect.
    virtual int32_t GetEffectState(DynamicObject*, const char*) const { return -1; }
    // The level model the renderer shows (0: "ENVIRONMENT").
    virtual void ShowLevelModel(DynamicObject*, int32_t) {}
    virtual void SetHidden(DynamicObject*, bool) {}

    // --- Touch reactions: the collect screen of a produce, and the sleeping
    // bag's sleep (the minigame stopped, the Tumbo sent to sleep, the night's
    // reward marked).
    virtual bool IsCollectScreenOpen() const { return false; }
    virtual void OpenCollectScreen(const char*) {}
    virtual void RequestSleep(CoreItem*) {}

    // --- The collect screen as it follows its item: the produce it shows
    // (null without the screen), the main camera's projection of a world
    // point (w = 1) to screen fractions (0 to 1 across, 0 at the top; false
    // when it fails), the screen's size in pixels, and the screen's move and
    // close.
    virtual const char* GetCollectScreenProduce() const { return nullptr; }
    virtual bool ProjectToScreen(const float[4], float[2]) const { return false; }
    virtual void GetScreenSize(float* outWidth, float* outHeight) const
    {
        *outWidth = 0.0f;
        *outHeight = 0.0f;
    }
    virtual void MoveCollectScreen(float, float) {}
    virtual void CloseCollectScreen() {}

    // The game clock in seconds.
    virtual double GetGameTime() const { return 0.0; }

    // --- The other types' touch reactions: whether a flow event of the name
    // is current or queued; a screen loaded by its id; a sound played by its
    // tag; the number of active touches; the customisation begun (its mode,
    // the camera's Customise state, the character's Customize routine); a
    // cut-scene and a quest introduction queued.
    virtual bool IsFlowEventPending(const char*) const { return false; }
    virtual void LoadScreen(const char*) {}
    virtual void PlaySound(const char*) {}
    virtual int32_t GetActiveTouchCount() const { return 0; }
    virtual void BeginCustomisation() {}
    virtual void QueueCutscene(const char*) {}
    virtual void QueueQuestIntro(const char*, const char*, const char*) {}
    // Whether a tutorial runs, and whether it holds back the touches it did
    // not ask for.
    virtual bool IsTutorialRunning() const { return false; }
    virtual bool IsTutorialBlocking() const { return false; }

    // The item's hotspots joining or leaving the world's hotspot manager.
    virtual void SetHotspotsRegistered(CoreItem*, bool) {}
};
