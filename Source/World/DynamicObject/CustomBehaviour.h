#pragma once

// Scripted reactions of objects to game events: an object spec's
// "CUSTOM_BEHAVIOUR_DATA" maps event names to actions; each object of such
// a spec gets a trigger that runs one action at a time (start, update,
// end), a fresh copy of the prototype each time the event happens to it.
// Two actions exist: handing the player character over to its
// custom-behaviour routine, and making snow fall.
//
// Main thread.

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

class DynamicObject;
class GameEventValue;
struct TavJSONValue;

// One falling-snow effect: the snow action's (these numbers) or one of the
// snow machines' (their own).
struct FallingSnowDescription {
    const char* name = "FallingSnow";
    int32_t particles = 500;
    float centre[3] = {0.0f, 4.0f, 0.0f};
    float extents[3] = {16.0f, 0.0f, 16.0f};
    float minScale = 0.03f;
    float maxScale = 0.07f;
    float maxSpeed = 4.0f;
    float minSpeed = 3.0f;
    // The four-float parameter the snow machine's snow also sets, and the
    // four it sets to 0.1, 4.5, 6.0 and 0, here softer.
    float colour[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float shape[4] = {0.1f, 3.0f, 6.0f, 0.1f};
};

// What the actions ask of the player character, the effects and the
// camera, which sit above the world: the program installs one
// implementation; tests install their own. Without one, nothing happens and
// the character is never ready.
class CustomBehaviourWorld {
public:
    virtual ~CustomBehaviourWorld() = default;

    // The world's first character exists and its network's main active
    // node flags hold both flags 11 and 12.
    virtual bool IsCharacterReady() const = 0;
    // The request "StopGrab" (set) to the first character's network.
    virtual void SendStopGrab() = 0;
    // Pushes the character's custom-behaviour routine.
    virtual void RequestCustomBehaviour() = 0;
    // A falling-snow effect of the description; null when none was made.
    virtual void* CreateSnow(const FallingSnowDescription& description) = 0;
    // Advances the effect by dt and moves its centre.
    virtual void UpdateSnow(void* effect, float dt, const float centre[3]) = 0;
    virtual void DestroySnow(void* effect) = 0;
    // The x of the position the game camera publishes.
    virtual float GetCameraX() const = 0;
};

class ICustomBehaviourAction {
public:
    virtual ~ICustomBehaviourAction() = default;
    // A new action of the same kind in its initial state.
    virtual std::unique_ptr<ICustomBehaviourAction> Clone() const = 0;
    // True once started (asked every frame until then).
    virtual bool Start() = 0;
    // True when finished.
    virtual bool Update(float dt) = 0;
    // True when it may be released.
    virtual bool End() = 0;

    // What the actions ask of the game; null: none. Not owned; it outlives
    // every action that reaches it.
    static void SetWorld(CustomBehaviourWorld* world);
};

// Hands the player character to its custom-behaviour routine once its
// network is ready, asking it to let go of what it holds until then.
class CustomBehaviourPlayAnim final : public ICustomBehaviourAction {
public:
    CustomBehaviourPlayAnim() = default;
    // Asks the character to let go once more.
    ~CustomBehaviourPlayAnim() override;
    std::unique_ptr<ICustomBehaviourAction> Clone() const override;
    bool Start() override;
    bool Update(float) override { return true; }
    bool End() override { return true; }
};

// Snow falls around the camera for as long as the action lives.
class CustomBehaviourSnowFalling final : public ICustomBehaviourAction {
public:
    CustomBehaviourSnowFalling() = default;
    ~CustomBehaviourSnowFalling() override;
    std::unique_ptr<ICustomBehaviourAction> Clone() const override;
    bool Start() override;
    bool Update(float dt) override;
    bool End() override { return true; }
    void* GetEffect() const { return m_effect; }

private:
    void* m_effect = nullptr;
};

// The object spec's table: one entry per game event id.
class CustomBehaviourSpec {
public:
    static constexpr int32_t kEventCount = 153;
    static constexpr int32_t kEventObjectPlaced = 64;

    struct Entry {
        TavStringT eventName;
        std::unique_ptr<ICustomBehaviourAction> prototype;
    };

    // For each event key of the block that names an entry, the prototype of
    // each action key in order (the last one stays; an unknown action name
    // leaves none). Unknown event keys are ignored.
    explicit CustomBehaviourSpec(const TavJSONValue* block);
    const Entry& GetEntry(int32_t event) const { return m_entries[static_cast<size_t>(event)]; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }

private:
    void CreateNewAction(const TavJSONValue* block);

    std::vector<Entry> m_entries;
};

// One object's runner: state 0 waits for the action to start, 1 runs it,
// 2 ends it; one step per frame.
class CustomBehaviourTrigger {
public:
    enum State : int32_t { kWaiting = 0, kRunning = 1, kEnding = 2 };

    explicit CustomBehaviourTrigger(const CustomBehaviourSpec& spec) : m_spec(&spec) {}
    // Deletes the current action.
    ~CustomBehaviourTrigger() = default;
    CustomBehaviourTrigger(const CustomBehaviourTrigger&) = delete;
    CustomBehaviourTrigger& operator=(const CustomBehaviourTrigger&) = delete;

    void Update(float dt);
    // The event happened to the object: a copy of its prototype becomes the
    // current action, at state 0 (nothing when the event has none).
    void OnEvent(int32_t event);

    const ICustomBehaviourAction* GetAction() const { return m_action.get(); }
    State GetState() const { return m_state; }
    bool IsEnabled() const { return m_enabled; }

    // The game's listener: an "OBJECT_PLACED" event whose arguments name a
    // live object with a trigger starts that object's action.
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

private:
    const CustomBehaviourSpec* m_spec;
    bool m_enabled = true;
    State m_state = kWaiting;
    std::unique_ptr<ICustomBehaviourAction> m_action;
};
