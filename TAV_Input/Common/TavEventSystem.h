#pragma once

// Input bindings in a stack of named layers.
//
// A binding ties a source and key (a button, or a flag the game sets) to a
// callback fired on a trigger state. Bindings live in the global list or in a
// layer; each frame the global list and the top layer are walked (a layer
// with the inherit flag walks the layer below it first). Pushing or popping a
// layer, or a system notification, refreshes the layers that remain so that a
// button held across the change does not fire a press in its new context.
//
// Main thread only.

#include <cstdint>

#include "TavLinkedList.h"

struct TavEventBinding;

// Called with the binding when its state matches its trigger.
using TavEventCallback = void (*)(TavEventBinding* binding);

// The platform's button query: nonzero while the key of that source is
// pressed. This platform has no buttons; the default answers 0.
using TavButtonQuery = int32_t (*)(int32_t source, int32_t key);

enum TavEventKind : int32_t {
    kTavEventTimedFlag = 1, // fires through `flag`, set by its owner
    kTavEventButton = 2,
};

enum TavEventTrigger : int32_t {
    kTavEventUp = 1,
    kTavEventPressed = 2,
    kTavEventHeld = 3,
    kTavEventReleased = 4,
    kTavEventAny = 5, // trigger only: fire every frame
};

struct TavEventBinding {
    TavLinkedListNode<TavEventBinding> node{this};
    int32_t source = 0;
    int32_t kind = kTavEventButton;   // TavEventKind
    int32_t key = 0;
    int32_t trigger = kTavEventPressed; // TavEventTrigger
    int32_t state = kTavEventUp;      // the last state computed
    float value = 0.0f;
    uint8_t pressed = 0;              // button: pressed in the last update; timed flag: the flag
    float time = 0.0f;                // seconds in the current pressed state, or since the flag fired
    TavEventCallback callback = nullptr;
    void* userData = nullptr;
    // Removed from inside a callback: silenced now, released when the update
    // that is walking the lists ends.
    uint8_t removed = 0;
};

class TavEventSystem {
public:
    // Pushes beyond this many layers are refused.
    static constexpr int32_t kMaxLayers = 16;

    // Registers for system notifications (kind 0). Calling it again without
    // Deinitialise does nothing.
    static void Initialise();
    // Pops every layer, clears the global list and drops the registration.
    static void Deinitialise();

    // Pushes a layer named with a copy of `name` (null counts as "") and no
    // bindings, after refreshing the layers already
    // on the stack. Answers 1, or 0 when kMaxLayers are on the stack.
    static int32_t PushEvents(const char* name, uint8_t inherit);
    // Frees the top layer and its bindings, stops a walk in progress and
    // refreshes the layers that remain. Nothing happens on an empty stack.
    static void PopEvents();

    // Walks the global list and the top layer (see the header comment).
    static void Update();

    // Creates a binding in the top layer, or in the global list when `global`
    // is set or no layer exists. The system owns it: a pop frees the layer's
    // bindings, RemoveBinding frees one. Answers null when out of memory.
    static TavEventBinding* AddBinding(int32_t source, int32_t kind, int32_t key, int32_t trigger,
                                       TavEventCallback callback, void* userData, bool global);
    // Unlinks and frees a binding; null is ignored.
    static void RemoveBinding(TavEventBinding* binding);

    // A system notification: refreshes every layer.
    static void OnSystemNotify();

    // Refreshes the layers from the bottom up to `top` (0-based; all when
    // negative): buttons take their current pressed state without calling
    // anything and timed flags are cleared.
    static void RefreshLayers(int32_t top);

    // Replaces the button query; null restores "nothing pressed".
    // optional: no keys or game pads on this platform: nothing is pressed
    static void SetButtonQuery(TavButtonQuery query);

    static int32_t GetLayerCount();
    // The name of layer `index` (0 = bottom), or null.
    static const char* GetLayerName(int32_t index);
    static uint8_t GetLayerInherit(int32_t index);
};
