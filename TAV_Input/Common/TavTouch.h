#pragma once

// Engine touches and gestures.
//
// The platform layer only queues raw events (QueueTouch..., QueueMotion...).
// Once per frame TavTouch::Update (through TavInput::Update) consumes the
// queues on the main thread: it keeps one record per finger, tells the
// registered touch notify functions about every change of every finger, and
// recognises tap, double tap, pan, pinch and long press from the fingers down.
//
// Positions are fractions of the screen (0 to 1 in x and y, in the current
// interface orientation); times are seconds of system uptime
// (TavTimer::GetSystemUptime).
//
// Everything here runs on the main thread; the queues have no lock.

#include <cstdint>

#include "TavLinkedList.h"

// Four floats (x, y, 0, 0): distances between positions are Euclidean over all
// four components, which keeps the third and fourth at 0.
struct TavTouchPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Phase of a touch, in its record and in the raw queue.
enum TavTouchPhase : int32_t {
    kTavTouchBegan = 1,
    kTavTouchMoved = 2,
    kTavTouchEnded = 3,
    kTavTouchCancelled = 4,
};

struct TavTouchRecord;

// A touch notify function: called with the touch and the registration's user
// data. Answer 0 to mark the touch handled: later registrations without the
// receive-handled flag then do not see this notification, and while the last
// answer for a finger is 0 it takes part in no gesture.
using TavTouchNotifyFunction = int32_t (*)(TavTouchRecord* touch, void* userData);

// One finger. The pool holds 16; a record keeps its values after the finger
// lifts until it is reused.
struct TavTouchRecord {
    TavLinkedListNode<TavTouchRecord> node{this}; // in the free or the active list
    void* identity = nullptr;                     // the platform touch; 255 when never used
    int32_t phase = 0;                            // TavTouchPhase of the last notification
    int32_t reserved0 = 0;
    TavTouchNotifyFunction ownNotifyFunction = nullptr; // set by SetTouchNotifyFunction
    uint8_t handled = 0;      // a notify function answered 0 during the current notification
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;          // change since this finger's previous event
    float dy = 0.0f;
    double startTime = 0.0;   // time of the began event
    double heldTime = 0.0;    // start to the latest event, or to now while resting
    int32_t gestureCandidate = 0; // 1 from began; 0 once a pinch has taken the finger
    int32_t notifyResult = 1; // answer of the last notify function (1 when none)
    int32_t reserved1 = 0;
    TavTouchPosition startPosition;
    TavTouchPosition currentPosition;
};

// Gesture report states.
enum TavGestureState : int32_t {
    kTavGestureBegan = 1, // for tap and double tap: recognised
    kTavGestureChanged = 2,
    kTavGestureEnded = 3,
};

// Shared prefix of every gesture's data record.
struct TavGestureData {
    TavTouchRecord* touch = nullptr;       // the first touch
    TavTouchRecord* secondTouch = nullptr; // two-finger gestures
    uintptr_t reserved[3] = {};
};

struct TavGestureTapData : TavGestureData {
    int32_t fingers = 0; // 1 or 2
    int32_t reserved1[2] = {};
    TavTouchPosition position;
};

struct TavGesturePanData : TavGestureData {
    int32_t fingers = 0;
    int32_t reserved1[2] = {};
    TavTouchPosition position;    // the finger's current position
    TavTouchPosition translation; // current minus start position
    TavTouchPosition change;      // current minus the position of the previous report
};

struct TavGesturePinchData : TavGestureData {
    int32_t closing = 0;  // 1 when the fingers are no farther apart than when they went down
    float distance = 0.0f; // current distance between the fingers in x and y
    float distance2 = 0.0f; // the same value
    float change = 0.0f;  // distance minus the distance of the previous report
};

struct TavGestureLongPressData : TavGestureData {
    int32_t fingers = 0;
    int32_t reserved1[2] = {};
    TavTouchPosition position; // the finger's current position
};

// A gesture callback: state (TavGestureState), the gesture's data record (cast
// to the gesture's own type) and the registration's user data. Answer 0 to
// stop the calls to the rest of that gesture's list for this report.
using TavGestureFunction = int32_t (*)(int32_t state, TavGestureData* data, void* userData);

// Registration records; returned by the Add functions, taken by the Remove
// functions.
// A registration removed while its list is being walked (from inside a
// notify function) is only marked `removed` and silenced; it is released
// once the outermost walk has ended, so the walk never reads freed memory.
struct TavTouchNotifyRegistration {
    uint8_t receiveHandled = 0;
    uint8_t removed = 0;
    TavLinkedListNode<TavTouchNotifyRegistration> node{this};
    TavTouchNotifyFunction function = nullptr;
    void* userData = nullptr;
};

struct TavGestureRegistration {
    uint8_t removed = 0;
    TavLinkedListNode<TavGestureRegistration> node{this};
    TavGestureFunction function = nullptr;
    void* userData = nullptr;
};

// Settings of TavTouch::Initialise.
struct TavTouchSettings {
    double holdTime = 0.5;     // a finger must rest longer than this (s) for a long press
    float moveThreshold = 0.1f; // a finger must move farther than this from its start for a pan
};

// Gesture state values (TavTouch::GetGestureState).
enum TavGestureMode : int32_t {
    kTavGestureIdle = -1,
    kTavGesturePan = 2,
    kTavGesturePinch = 3,
    kTavGestureLongPress = 4,
};

class TavTouch {
public:
    static constexpr int32_t kQueueCapacity = 64; // raw and motion queues
    static constexpr int32_t kTouchCount = 16;    // touch records in the pool
    static constexpr int32_t kMotionShake = 6;    // motion kind of a shake

    // Raw and motion queue entries.
    struct RawEvent {
        int32_t kind = 0; // TavTouchPhase
        void* identity = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float dx = 0.0f; // from the platform's previous location; not used by the update
        float dy = 0.0f;
        double time = 0.0;
    };
    struct MotionEvent {
        int32_t phase = 0; // 1 began, 3 ended, 4 cancelled
        int32_t kind = 0;  // kMotionShake
    };

    // Allocates the pool of touch records and sets the constants. Calling it
    // again without Deinitialise does nothing.
    static void Initialise(const TavTouchSettings& settings = {});
    // Frees the pool and every registration and returns to the state before
    // Initialise (used at shutdown and between tests).
    static void Deinitialise();
    static bool IsInitialised();

    // Once per frame on the main thread: consumes the queues, notifies and
    // recognises gestures, then empties both queues.
    static void Update();

    // Queueing, from the platform layer. Each appends one entry unless
    // kQueueCapacity are already waiting; then the event is dropped.
    static void QueueTouchBegan(void* identity, float x, float y, double time);
    static void QueueTouchMoved(void* identity, float x, float y, float dx, float dy, double time);
    static void QueueTouchEnded(void* identity, double time);
    static void QueueTouchCancelled(void* identity, double time);
    static void QueueMotionBegan();
    static void QueueMotionEnded();
    static void QueueMotionCancelled();
    // Queues a cancelled event for every active touch, in the order the fingers
    // went down, while there is room. Called when the application resigns
    // active (time 0).
    static void CancelAllTouches(double time = 0.0);

    // Touch notify registrations. position 1 puts the registration at the
    // front of the list, anything else at the back. Returns null when the
    // registration cannot be allocated.
    static TavTouchNotifyRegistration* AddTouchNotifyFunction(TavTouchNotifyFunction function, uint8_t receiveHandled,
                                                              int32_t position, void* userData);
    // Unlinks and frees a registration; null is ignored.
    static void RemoveTouchNotifyFunction(TavTouchNotifyRegistration* registration);
    // Gives the active touch with this identity its own notify function, called
    // first on every notification of that touch with the user data of the
    // function's registration (the function must also be registered). Returns
    // 1, or 0 when no active touch has the identity.
    static int32_t SetTouchNotifyFunction(void* identity, TavTouchNotifyFunction function);

    // Gesture callbacks, appended to the gesture's list. Return null when the
    // registration cannot be allocated.
    static TavGestureRegistration* AddGestureTapNotifyFunction(TavGestureFunction function, void* userData);
    static TavGestureRegistration* AddGestureDoubleTapNotifyFunction(TavGestureFunction function, void* userData);
    static TavGestureRegistration* AddGesturePanNotifyFunction(TavGestureFunction function, void* userData);
    static TavGestureRegistration* AddGesturePinchNotifyFunction(TavGestureFunction function, void* userData);
    static TavGestureRegistration* AddGestureLongPressNotifyFunction(TavGestureFunction function, void* userData);
    // Unlink and free; null is ignored.
    static void RemoveGestureTapNotifyFunction(TavGestureRegistration* registration);
    static void RemoveGestureDoubleTapNotifyFunction(TavGestureRegistration* registration);
    static void RemoveGesturePanNotifyFunction(TavGestureRegistration* registration);
    static void RemoveGesturePinchNotifyFunction(TavGestureRegistration* registration);
    static void RemoveGestureLongPressNotifyFunction(TavGestureRegistration* registration);

    // Notifies a touch of a phase: stores the phase and clears handled; calls
    // the touch's own function first (when it is registered, with its
    // registration's user data), then every other registration in list order,
    // skipping those without the receive-handled flag once an answer of 0 has
    // marked the touch handled. Returns the answer of the last function
    // called (1 when none).
    static int32_t CallNotifyFunctions(TavTouchRecord* touch, int32_t phase);

    // Queries, for the game's display and for tests.
    static int32_t GetGestureState();             // TavGestureMode
    static int32_t GetActiveTouchCount();
    static TavTouchRecord* GetActiveTouch(int32_t index); // in the order the fingers went down; null past the end
    static TavTouchRecord* FindActiveTouch(void* identity);
    static int32_t GetQueuedTouchEventCount();
    static int32_t GetQueuedMotionEventCount();
    static const RawEvent* GetQueuedTouchEvent(int32_t index); // null past the end
    static const MotionEvent* GetQueuedMotionEvent(int32_t index);
    static double GetLastTapEndTime();
    static const TavGestureTapData& GetTapData();
    static const TavGestureTapData& GetDoubleTapData();
    static const TavGesturePanData& GetPanData();
    static const TavGesturePinchData& GetPinchData();
    static const TavGestureLongPressData& GetLongPressData();

private:
    static void BeginPinch(TavTouchRecord* t0, TavTouchRecord* t1);
    static void UpdatePinch();
    static void UpdatePan();
};
