#pragma once

// The broadcast of application events, the GL-view hook slots and the
// system-notification list.
//
// Application events are numbers (TavAppEvent). Each event has four priority
// lists, 0-3; Call runs list 1, then 2, then 3, each in order of registration
// (list 0 is never called). Modules register at start-up and normally stay
// registered; the same function added twice is called twice.
//
// Event data (TavAppCallbackData) is a record of two words: word 0 is a time
// in milliseconds as a 32-bit float (events 1 and 2), word 1 a pointer to
// text (event 5: the URL; event 10: the name of the file that failed its data
// check); unused words are 0. Word 1 has native pointer width. A float holds
// a present-day time since 1970 in milliseconds only to about two minutes, so
// events 1 and 2 also carry the time as a 64-bit count of milliseconds
// (timeMilliseconds), which listeners should prefer.
//
// Events are raised and callbacks registered on the main thread; the lists
// have no lock.

#include <cstdint>

enum TavAppEvent : int32_t {
    kTavAppEventResignActive = 0,
    kTavAppEventEnteredBackground = 1,   // data: time now (ms since 1970)
    kTavAppEventEnteringForeground = 2,  // data: time spent away (ms)
    kTavAppEventBecameActive = 3,
    kTavAppEventTerminating = 4,
    kTavAppEventOpenUrl = 5,            // data: text = the URL
    kTavAppEventMemoryWarning = 6,
    kTavAppEventDataCheckFailed = 10,   // data: text = the file's name
    kTavAppEventServerTimeAccepted = 11,
    kTavAppEventClockChanged = 12,
    kTavAppEventCount = 13,
};

struct TavAppCallbackData {
    float time = 0.0f;                  // word 0: milliseconds as a float
    const char* text = nullptr;         // word 1: the URL or file name
    int64_t timeMilliseconds = 0;       // events 1 and 2: the same time, exact
};

using TavAppCallbackFunction = void (*)(int32_t event, const TavAppCallbackData* data);

// A registration that carries its owner: the object that registers itself is
// called, so it needs no global to find its own state. The registry does not
// own it; whoever adds it removes it before it goes.
class TavAppListener {
public:
    virtual void OnAppEvent(int32_t event, const TavAppCallbackData* data) = 0;

protected:
    ~TavAppListener() = default;
};

// Hook slots of the GL view: 0 framebuffer created (data: framebuffer), 1
// framebuffer about to be deleted, 2 framebuffer about to be bound or
// presented (data: framebuffer; a non-zero answer makes the view skip its own
// bind), 3 and 5 queries about the screen target, 4 GL context changed.
struct TavAppHookData {
    uint32_t framebuffer = 0;
    uint32_t reserved = 0;
};

using TavAppHookFunction = int64_t (*)(int32_t slot, const TavAppHookData* data, int32_t zero);

class TavAppCallback {
public:
    static constexpr int32_t kPriorityCount = 4;
    static constexpr int32_t kHookCount = 6;

    // Appends a registration of function to the list (event, priority) and
    // answers that list's new count. An event outside 0-12 or a priority
    // outside 0-3 is a programming error (fatal stop).
    static int32_t Add(int32_t event, TavAppCallbackFunction function, int32_t priority);
    // Removes every registration of function from the event's four lists.
    // A function must not remove its own registration while being called.
    static void Remove(int32_t event, TavAppCallbackFunction function);
    // The same for a listener: it shares the lists, their order and their
    // priorities with the functions. Null is a programming error (fatal
    // stop) in AddListener and removes nothing in RemoveListener.
    static int32_t AddListener(int32_t event, TavAppListener* listener, int32_t priority);
    static void RemoveListener(int32_t event, TavAppListener* listener);
    // Calls lists 1, 2 and 3 of the event, each from head to tail, with
    // (event, data). A function added during the call to the list being
    // walked, or to a later list, is reached in the same pass. An event
    // outside 0-12 calls nothing.
    static void Call(int32_t event, const TavAppCallbackData* data);
    // Registrations in the list (event, priority); 0 out of range.
    static int32_t GetCount(int32_t event, int32_t priority);

    // Empties the six hook slots.
    static void ResetHooks();
    // Fills a hook slot (null empties it); out-of-range slots are ignored.
    // optional: the GL view calls its hook slots for whoever listens (a frame capture, a context watcher); the game installs none
    static void SetHook(int32_t slot, TavAppHookFunction hook);
    // The slot's hook called with (slot, data, 0), or 0 when the slot is
    // empty or out of range.
    static int64_t CallHook(int32_t slot, const TavAppHookData* data);
};

using TavSystemNotifyFunction = void (*)(void* data);

// The system-notification list. Only kind 0 exists; registrations stay until
// the process ends.
class TavSystemNotify {
public:
    // Appends function to the list of that kind and answers the list's new
    // count. A kind other than 0 is a programming error (fatal stop).
    static int32_t AddCallback(int32_t kind, TavSystemNotifyFunction function);
    // Calls the kind's functions in order of registration with data.
    static void Call(int32_t kind, void* data);
    // Registrations of that kind (0 for an unknown kind).
    static int32_t GetCount(int32_t kind);
    // Removes every registration of function from the kind's list.
    static void RemoveCallback(int32_t kind, TavSystemNotifyFunction function);
};
