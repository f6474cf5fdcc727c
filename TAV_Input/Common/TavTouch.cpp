/*
 * Turns queued platform touches into finger records, notifications for each change, and five
 * gestures: tap, double tap, pan, pinch and long press. The Queue calls only store events; Update
 * replays them in order, moves records between a free and an active list, calls the notify
 * functions, then advances one gesture state from the fingers still down. Listeners can veto
 * gestures, because a finger whose last stored answer is 0 starts none. All of it shares one
 * static state without a lock, so queueing, registration and Update must not overlap on different
 * threads.
 */
#include "TavTouch.h"

#include "TavMemory.h"
#include "TavTimer.h"

#include <cmath>
#include <limits>

namespace {

TavMemoryId s_memId("TavTouch");

// Distances for gesture recognition, in screen fractions.
constexpr float kRestTolerance = 0.05f;  // a long-press finger stays within; one-finger double-tap distance
constexpr float kPinchThreshold = 0.15f; // distance change that starts a pinch; two-finger double-tap distance
// Two fingers down this recently (s) make a lift a two-finger tap. The value
// is the single-precision 0.1 widened, as the recogniser has always used it.
constexpr double kTwoFingerWindow = static_cast<double>(0.1f);
constexpr double kDoubleTapWindow = 0.5; // previous tap's end to this tap's start (s)

// A never-used record carries this identity so that no platform touch (a real
// object address) matches it by accident.
void* const kUnusedIdentity = reinterpret_cast<void*>(uintptr_t{255});

// "Never": a clock that starts near 0 (tests, a fresh boot) must not see a
// tap or two fingers at time 0 that did not happen.
constexpr double kNever = -std::numeric_limits<double>::infinity();

// Everything the recogniser remembers between frames. The records sit in one pool array and only
// their nodes move between freeList and activeList, so gesture data may keep a pointer to a finger
// that has lifted; IsActive tells the two cases apart.
struct TouchState {
    bool initialised = false;
    double holdTime = 0.5;
    float moveThreshold = 0.1f;

    TavTouch::RawEvent rawQueue[TavTouch::kQueueCapacity];
    int32_t rawCount = 0;
    TavTouch::MotionEvent motionQueue[TavTouch::kQueueCapacity];
    int32_t motionCount = 0;

    TavTouchRecord* pool = nullptr;
    TavLinkedList<TavTouchRecord> freeList;
    TavLinkedList<TavTouchRecord> activeList; // in the order the fingers went down

    TavLinkedList<TavTouchNotifyRegistration> notifyList;
    TavLinkedList<TavGestureRegistration> tapList;
    TavLinkedList<TavGestureRegistration> doubleTapList;
    TavLinkedList<TavGestureRegistration> panList;
    TavLinkedList<TavGestureRegistration> pinchList;
    TavLinkedList<TavGestureRegistration> longPressList;

    int32_t gestureState = kTavGestureIdle;
    double lastTapEndTime = kNever;
    double lastTwoFingerTime = kNever;
    TavTouchPosition lastTapPosition;

    TavGestureTapData tapData;
    TavGestureTapData doubleTapData;
    TavGesturePanData panData;
    TavGesturePinchData pinchData;
    TavGestureLongPressData longPressData;

    // Walks of the notify and gesture lists in progress (a notify function
    // may start another), and whether a removal during them is pending.
    int32_t walkDepth = 0;
    bool sweepPending = false;
};

// Built on first use, so registrations and events can arrive before Initialise, which clears
// neither.
TouchState& State()
{
    static TouchState state;
    return state;
}

template <typename Registration>
void SweepRemoved(TavLinkedList<Registration>& list)
{
    for (auto* n = list.GetHead(); n;) {
        auto* next = n->next;
        if (n->item->removed) {
            list.Remove(n);
            TAV_DELETE(n->item);
        }
        n = next;
    }
}

// Held for the length of a walk that calls outside code; the last one to end
// releases the registrations removed meanwhile.
struct WalkScope {
    // Walks nest when a notify function leads to another report, so a depth is counted rather than
    // a flag set. At depth 2 the end of the inner walk leaves 1 and frees nothing, since the outer
    // walk may still hold a pointer to a marked node.
    WalkScope() { ++State().walkDepth; }
    ~WalkScope()
    {
        TouchState& s = State();
        if (--s.walkDepth > 0 || !s.sweepPending)
            return;
        s.sweepPending = false;
        SweepRemoved(s.notifyList);
        SweepRemoved(s.tapList);
        SweepRemoved(s.doubleTapList);
        SweepRemoved(s.panList);
        SweepRemoved(s.pinchList);
        SweepRemoved(s.longPressList);
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

// True when the release must wait for the walks in progress to end.
template <typename Registration>
bool DeferRemoval(Registration* registration)
{
    // One depth covers all six lists, so a removal waits even when the walk in progress is on
    // another list. Clearing the function silences the registration at once, since walks skip a
    // null function; the memory stays until the sweep.
    TouchState& s = State();
    if (s.walkDepth == 0)
        return false;
    registration->removed = 1;
    registration->function = nullptr;
    s.sweepPending = true;
    return true;
}

// Keeps the oldest events: once the array is full a new one is refused, and only CancelAllTouches
// acts on the false answer.
bool QueueRaw(const TavTouch::RawEvent& event)
{
    TouchState& s = State();
    if (s.rawCount >= TavTouch::kQueueCapacity)
        return false;
    s.rawQueue[s.rawCount++] = event;
    return true;
}

void QueueMotion(int32_t phase)
{
    TouchState& s = State();
    if (s.motionCount >= TavTouch::kQueueCapacity)
        return;
    s.motionQueue[s.motionCount++] = TavTouch::MotionEvent{phase, TavTouch::kMotionShake};
}

TavTouchPosition Position(float x, float y)
{
    return TavTouchPosition{x, y, 0.0f, 0.0f};
}

TavTouchPosition Subtract(const TavTouchPosition& a, const TavTouchPosition& b)
{
    return TavTouchPosition{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

float Distance(const TavTouchPosition& a, const TavTouchPosition& b)
{
    const TavTouchPosition d = Subtract(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
}

float DistanceXY(const TavTouchPosition& a, const TavTouchPosition& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Reads the node's list pointer, which still works for a lifted finger: Release moves the node,
// but the record stays in the pool. Null counts as not active.
bool IsActive(const TavTouchRecord* touch)
{
    return touch && touch->node.list == &State().activeList;
}

// Calls a gesture's list in order until a callback answers 0. The next node is
// read first so that a callback may remove its own registration.
void Report(TavLinkedList<TavGestureRegistration>& list, int32_t state, TavGestureData* data)
{
    // Stopping at the first 0 lets an earlier registration keep a gesture from later ones. The
    // answer goes no further: the gesture state advances whatever the callbacks return.
    WalkScope walk;
    for (auto* n = list.GetHead(); n;) {
        auto* next = n->next;
        TavGestureRegistration* registration = n->item;
        if (registration->function && registration->function(state, data, registration->userData) == 0)
            break;
        n = next;
    }
}

TavGestureRegistration* AddGesture(TavLinkedList<TavGestureRegistration>& list, TavGestureFunction function,
                                   void* userData)
{
    TavGestureRegistration* registration = TAV_NEW(&s_memId) TavGestureRegistration;
    if (!registration)
        return nullptr;
    registration->function = function;
    registration->userData = userData;
    list.Append(&registration->node);
    return registration;
}

void RemoveGesture(TavLinkedList<TavGestureRegistration>& list, TavGestureRegistration* registration)
{
    // The removed test makes a second removal during the same walk do nothing. Outside a walk the
    // registration is freed at once, so the caller's pointer is dead after this returns.
    if (!registration || registration->removed || DeferRemoval(registration))
        return;
    if (registration->node.list == &list)
        list.Remove(&registration->node);
    TAV_DELETE(registration);
}

void ClearGestures(TavLinkedList<TavGestureRegistration>& list)
{
    while (auto* n = list.GetHead()) {
        list.Remove(n);
        TAV_DELETE(n->item);
    }
}

void Release(TavTouchRecord* touch)
{
    TouchState& s = State();
    // Records join the tail while Begin takes the head, so the finger lifted last is the last to
    // be reused. Step 4 still reads its start time and position for the tap.
    s.activeList.Remove(&touch->node);
    s.freeList.Append(&touch->node);
}

void Begin(const TavTouch::RawEvent& event)
{
    TouchState& s = State();
    auto* head = s.freeList.GetHead();
    if (!head)
        return; // every finger record is in use: this finger is ignored
    TavTouchRecord* touch = head->item;
    s.freeList.Remove(head);
    // The record is active before the notify call below, so a function hearing Began can look the
    // finger up by identity and give it its own notify function.
    s.activeList.Append(head);
    touch->identity = event.identity;
    touch->ownNotifyFunction = nullptr;
    touch->handled = 0;
    touch->notifyResult = 1;
    touch->gestureCandidate = 1;
    touch->startTime = event.time;
    touch->heldTime = 0.0;
    touch->startPosition = Position(event.x, event.y);
    touch->currentPosition = touch->startPosition;
    touch->x = event.x;
    touch->y = event.y;
    touch->dx = 0.0f;
    touch->dy = 0.0f;
    touch->notifyResult = TavTouch::CallNotifyFunctions(touch, kTavTouchBegan);
}

// The first change covers the whole way from the touch-down point, so the changes add up to the
// translation. With x starting at 0.20 and the pan recognised at 0.32, change and translation are
// both 0.12; moving on to 0.35 gives change 0.03 and translation 0.15. The state is set after the
// report, so a callback asking GetGestureState during Began still reads idle.
void StartPan(TavTouchRecord* t0, TavTouchRecord* t1, int32_t fingers)
{
    TouchState& s = State();
    TavGesturePanData& pan = s.panData;
    pan.touch = t0;
    pan.secondTouch = t1;
    pan.fingers = fingers;
    pan.position = t0->currentPosition;
    pan.translation = Subtract(t0->currentPosition, t0->startPosition);
    pan.change = pan.translation;
    Report(s.panList, kTavGestureBegan, &pan);
    s.gestureState = kTavGesturePan;
}

void StartLongPress(TavTouchRecord* t0, TavTouchRecord* t1, int32_t fingers)
{
    TouchState& s = State();
    TavGestureLongPressData& press = s.longPressData;
    press.touch = t0;
    press.secondTouch = t1;
    press.fingers = fingers;
    press.position = t0->currentPosition;
    Report(s.longPressList, kTavGestureBegan, &press);
    s.gestureState = kTavGestureLongPress;
}

} // namespace

void TavTouch::Initialise(const TavTouchSettings& settings)
{
    TouchState& s = State();
    if (s.initialised)
        return;
    s.pool = TAV_NEW_ARRAY(&s_memId, TavTouchRecord, kTouchCount);
    for (int32_t i = 0; i < kTouchCount; ++i) {
        s.pool[i].identity = kUnusedIdentity;
        s.freeList.Append(&s.pool[i].node);
    }
    s.holdTime = settings.holdTime;
    s.moveThreshold = settings.moveThreshold;
    s.initialised = true;
}

void TavTouch::Deinitialise()
{
    TouchState& s = State();
    // The lists are emptied first because their nodes lie inside the pool records deleted next.
    s.activeList.Clear();
    s.freeList.Clear();
    TAV_DELETE_ARRAY(s.pool);
    s.pool = nullptr;
    while (auto* n = s.notifyList.GetHead()) {
        s.notifyList.Remove(n);
        TAV_DELETE(n->item);
    }
    ClearGestures(s.tapList);
    ClearGestures(s.doubleTapList);
    ClearGestures(s.panList);
    ClearGestures(s.pinchList);
    ClearGestures(s.longPressList);
    s.rawCount = 0;
    s.motionCount = 0;
    s.gestureState = kTavGestureIdle;
    s.lastTapEndTime = kNever;
    s.lastTwoFingerTime = kNever;
    s.lastTapPosition = {};
    s.tapData = {};
    s.doubleTapData = {};
    s.panData = {};
    s.pinchData = {};
    s.longPressData = {};
    s.initialised = false;
}

bool TavTouch::IsInitialised()
{
    return State().initialised;
}

// ---------------------------------------------------------------------------
// Queueing

void TavTouch::QueueTouchBegan(void* identity, float x, float y, double time)
{
    QueueRaw(RawEvent{kTavTouchBegan, identity, x, y, 0.0f, 0.0f, time});
}

void TavTouch::QueueTouchMoved(void* identity, float x, float y, float dx, float dy, double time)
{
    QueueRaw(RawEvent{kTavTouchMoved, identity, x, y, dx, dy, time});
}

void TavTouch::QueueTouchEnded(void* identity, double time)
{
    QueueRaw(RawEvent{kTavTouchEnded, identity, 0.0f, 0.0f, 0.0f, 0.0f, time});
}

void TavTouch::QueueTouchCancelled(void* identity, double time)
{
    QueueRaw(RawEvent{kTavTouchCancelled, identity, 0.0f, 0.0f, 0.0f, 0.0f, time});
}

void TavTouch::QueueMotionBegan()
{
    QueueMotion(kTavTouchBegan);
}

void TavTouch::QueueMotionEnded()
{
    QueueMotion(kTavTouchEnded);
}

void TavTouch::QueueMotionCancelled()
{
    QueueMotion(kTavTouchCancelled);
}

// Only queues: the fingers stay active until Update replays the events and tells the listeners. It
// stops at the first event the full queue refuses.
void TavTouch::CancelAllTouches(double time)
{
    for (auto* n = State().activeList.GetHead(); n; n = n->next)
        if (!QueueRaw(RawEvent{kTavTouchCancelled, n->item->identity, 0.0f, 0.0f, 0.0f, 0.0f, time}))
            break;
}

// ---------------------------------------------------------------------------
// Registration

TavTouchNotifyRegistration* TavTouch::AddTouchNotifyFunction(TavTouchNotifyFunction function, uint8_t receiveHandled,
                                                             int32_t position, void* userData)
{
    TavTouchNotifyRegistration* registration = TAV_NEW(&s_memId) TavTouchNotifyRegistration;
    if (!registration)
        return nullptr;
    registration->receiveHandled = receiveHandled;
    registration->function = function;
    registration->userData = userData;
    if (position == 1)
        State().notifyList.Prepend(&registration->node);
    else
        State().notifyList.Append(&registration->node);
    return registration;
}

void TavTouch::RemoveTouchNotifyFunction(TavTouchNotifyRegistration* registration)
{
    if (!registration || registration->removed || DeferRemoval(registration))
        return;
    if (registration->node.list == &State().notifyList)
        State().notifyList.Remove(&registration->node);
    TAV_DELETE(registration);
}

int32_t TavTouch::SetTouchNotifyFunction(void* identity, TavTouchNotifyFunction function)
{
    // Answers 0 for a finger that is not down. The function must also be in the notify list,
    // because CallNotifyFunctions takes its user data from there and otherwise does not call it.
    // Set from inside a notify call, it takes effect at the finger's next change.
    TavTouchRecord* touch = FindActiveTouch(identity);
    if (!touch)
        return 0;
    touch->ownNotifyFunction = function;
    return 1;
}

TavGestureRegistration* TavTouch::AddGestureTapNotifyFunction(TavGestureFunction function, void* userData)
{
    return AddGesture(State().tapList, function, userData);
}

TavGestureRegistration* TavTouch::AddGestureDoubleTapNotifyFunction(TavGestureFunction function, void* userData)
{
    return AddGesture(State().doubleTapList, function, userData);
}

TavGestureRegistration* TavTouch::AddGesturePanNotifyFunction(TavGestureFunction function, void* userData)
{
    return AddGesture(State().panList, function, userData);
}

TavGestureRegistration* TavTouch::AddGesturePinchNotifyFunction(TavGestureFunction function, void* userData)
{
    return AddGesture(State().pinchList, function, userData);
}

TavGestureRegistration* TavTouch::AddGestureLongPressNotifyFunction(TavGestureFunction function, void* userData)
{
    return AddGesture(State().longPressList, function, userData);
}

void TavTouch::RemoveGestureTapNotifyFunction(TavGestureRegistration* registration)
{
    RemoveGesture(State().tapList, registration);
}

void TavTouch::RemoveGestureDoubleTapNotifyFunction(TavGestureRegistration* registration)
{
    RemoveGesture(State().doubleTapList, registration);
}

void TavTouch::RemoveGesturePanNotifyFunction(TavGestureRegistration* registration)
{
    RemoveGesture(State().panList, registration);
}

void TavTouch::RemoveGesturePinchNotifyFunction(TavGestureRegistration* registration)
{
    RemoveGesture(State().pinchList, registration);
}

void TavTouch::RemoveGestureLongPressNotifyFunction(TavGestureRegistration* registration)
{
    RemoveGesture(State().longPressList, registration);
}

// ---------------------------------------------------------------------------
// Notification

int32_t TavTouch::CallNotifyFunctions(TavTouchRecord* touch, int32_t phase)
{
    // The result is the answer of the last function called, or 1 when none was, while handled
    // stays set once a function answers 0. If A answers 0 and B, registered with receiveHandled,
    // then answers 1, the result is 1 and handled is 1.
    TouchState& s = State();
    touch->phase = phase;
    touch->handled = 0;
    int32_t result = 1;
    WalkScope walk;

    // The touch's own function first, with the user data of its registration;
    // it is then skipped in the walk so it never hears the same change twice.
    const TavTouchNotifyFunction own = touch->ownNotifyFunction;
    if (own) {
        for (auto* n = s.notifyList.GetHead(); n; n = n->next) {
            if (n->item->function == own) {
                result = own(touch, n->item->userData);
                if (result == 0)
                    touch->handled = 1;
                break;
            }
        }
    }

    for (auto* n = s.notifyList.GetHead(); n;) {
        auto* next = n->next;
        TavTouchNotifyRegistration* registration = n->item;
        if (registration->function && registration->function != own &&
            (!touch->handled || registration->receiveHandled)) {
            result = registration->function(touch, registration->userData);
            if (result == 0)
                touch->handled = 1;
        }
        n = next;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Per frame

void TavTouch::Update()
{
    TouchState& s = State();
    if (!s.initialised)
        return;
    // Event times must be on this same clock, since held time subtracts the Began event's time
    // from now here and from a later event's time below.
    const double now = TavTimer::GetSystemUptime();

    // 1. A resting finger reports a move every frame, so its held time keeps
    //    growing for the long press and listeners see it each frame.
    for (auto* n = s.activeList.GetHead(); n; n = n->next) {
        TavTouchRecord* touch = n->item;
        if (touch->gestureCandidate)
            touch->heldTime = now - touch->startTime;
        bool queued = false;
        // Only a finger with no event of its own this frame gets a synthetic move. The move
        // repeats the stored position, so dx and dy come out as 0.
        for (int32_t i = 0; i < s.rawCount && !queued; ++i)
            queued = s.rawQueue[i].identity == touch->identity;
        if (!queued)
            QueueRaw(RawEvent{kTavTouchMoved, touch->identity, touch->x, touch->y, 0.0f, 0.0f, now});
    }

    // 2. A shake abandons whatever gesture was in progress.
    for (int32_t i = 0; i < s.motionCount; ++i) {
        const int32_t phase = s.motionQueue[i].phase;
        // Only the state is dropped: no Ended is reported, and step 4 goes on from idle with the
        // fingers still down. A cancelled shake changes nothing.
        if (phase == kTavTouchBegan || phase == kTavTouchEnded)
            s.gestureState = kTavGestureIdle;
    }

    // 3. Raw events in order.
    int32_t endedCount = 0;
    TavTouchRecord* firstEnded = nullptr;
    bool tapTouchEnded = false;
    for (int32_t i = 0; i < s.rawCount; ++i) {
        const RawEvent& event = s.rawQueue[i];
        switch (event.kind) {
        case kTavTouchBegan: {
            if (s.gestureState == kTavGesturePinch)
                break; // fingers added to a pinch are ignored for their whole life
            // The platform reuses a touch's identity only after that touch is
            // gone, so a second began for an active identity means its end
            // was lost: cancel the stale finger rather than leave it down.
            if (TavTouchRecord* stale = FindActiveTouch(event.identity)) {
                // Held time is brought up to date first, as for a normal end. The release comes
                // before Begin so that the new finger can have the freed record even when no other
                // was left.
                stale->heldTime = event.time - stale->startTime;
                CallNotifyFunctions(stale, kTavTouchCancelled);
                Release(stale);
            }
            Begin(event);
            break;
        }
        case kTavTouchMoved: {
            TavTouchRecord* touch = FindActiveTouch(event.identity);
            if (!touch)
                break;
            touch->heldTime = event.time - touch->startTime;
            // The delta is worked out from the stored position, not taken from the event's dx and
            // dy, so a move lost to a full queue is still covered by the next one. Both lines must
            // come before x and y are overwritten: going from 0.40 to 0.43 gives 0.03, but would
            // give 0 the other way round.
            touch->dx = event.x - touch->x;
            touch->dy = event.y - touch->y;
            touch->x = event.x;
            touch->y = event.y;
            touch->currentPosition = Position(event.x, event.y);
            touch->notifyResult = CallNotifyFunctions(touch, kTavTouchMoved);
            break;
        }
        case kTavTouchEnded:
        case kTavTouchCancelled: {
            TavTouchRecord* touch = FindActiveTouch(event.identity);
            if (!touch)
                break;
            touch->heldTime = event.time - touch->startTime;
            // Only a lifted finger can make a tap: a cancelled touch was taken
            // away by the system (a call, resigning active) and must not act.
            if (event.kind == kTavTouchEnded) {
                ++endedCount;
                if (!firstEnded)
                    firstEnded = touch;
                if (touch == s.tapData.touch)
                    tapTouchEnded = true;
            }
            // The answer is not stored, so what counts for a tap is the finger's last Began or
            // Moved answer. The release follows the call so that listeners can still look the
            // finger up.
            CallNotifyFunctions(touch, event.kind);
            Release(touch);
            break;
        }
        default:
            break;
        }
    }

    // 4. Gestures.
    switch (s.gestureState) {
    case kTavGesturePan:
        // The pan lasts as long as its first finger; a second one may leave without ending it.
        // Ending it in this case, not the idle one, keeps the lift from also counting as a tap.
        if (IsActive(s.panData.touch)) {
            UpdatePan();
        } else {
            s.panData.touch = nullptr;
            Report(s.panList, kTavGestureEnded, &s.panData);
            s.gestureState = kTavGestureIdle;
        }
        break;
    case kTavGesturePinch:
        if (IsActive(s.pinchData.touch) && IsActive(s.pinchData.secondTouch)) {
            UpdatePinch();
        } else {
            Report(s.pinchList, kTavGestureEnded, &s.pinchData);
            // A finger left after a pinch measures any later pan from here.
            if (IsActive(s.pinchData.touch))
                s.pinchData.touch->startPosition = s.pinchData.touch->currentPosition;
            if (IsActive(s.pinchData.secondTouch))
                s.pinchData.secondTouch->startPosition = s.pinchData.secondTouch->currentPosition;
            s.gestureState = kTavGestureIdle;
        }
        break;
    case kTavGestureLongPress:
        if (IsActive(s.longPressData.touch)) {
            s.longPressData.position = s.longPressData.touch->currentPosition;
            Report(s.longPressList, kTavGestureChanged, &s.longPressData);
        } else {
            s.longPressData.touch = nullptr;
            Report(s.longPressList, kTavGestureEnded, &s.longPressData);
            s.gestureState = kTavGestureIdle;
        }
        break;
    default: {
        // No gesture is running, so the number of fingers left after the replay decides: one or
        // two may start something, none after a lift may be a tap, and three or more do nothing.
        const int32_t count = static_cast<int32_t>(s.activeList.GetCount());
        if (count == 1) {
            TavTouchRecord* t0 = s.activeList.GetHead()->item;
            // Remembered even when a listener has claimed the finger, so that step 3 can recognise
            // it when it lifts.
            s.tapData.touch = t0;
            s.tapData.secondTouch = nullptr;
            if (t0->notifyResult == 0)
                break;
            // With moveThreshold at 0.1, a finger resting 0.07 from its start is neither: too far
            // for a long press, too near for a pan. It waits, and lifting it can still make a tap.
            const float moved = Distance(t0->currentPosition, t0->startPosition);
            if (t0->gestureCandidate && t0->heldTime > s.holdTime && moved < kRestTolerance)
                StartLongPress(t0, nullptr, 1);
            else if (moved > s.moveThreshold)
                StartPan(t0, nullptr, 1);
        } else if (count == 2) {
            TavTouchRecord* t0 = s.activeList.GetHead()->item;
            TavTouchRecord* t1 = s.activeList.GetHead()->next->item;
            s.tapData.touch = t0;
            s.tapData.secondTouch = t1;
            s.doubleTapData.touch = t0;
            s.doubleTapData.secondTouch = t1;
            // Stamped on each idle frame with two fingers, before the listeners' veto is checked,
            // so a lift soon after counts as two-finger even if the fingers leave one frame apart.
            s.lastTwoFingerTime = now;
            if (t0->notifyResult == 0 || t1->notifyResult == 0)
                break;
            // How much the gap between the fingers changed, whichever way. Fingers 0.30 apart at
            // the start and 0.50 now give 0.20, over 0.15, so a pinch can begin. Both sliding
            // together by 0.12 give about 0, and with moveThreshold at 0.1 a pan begins instead.
            const float d = std::fabs(DistanceXY(t0->startPosition, t1->startPosition) -
                                      DistanceXY(t0->currentPosition, t1->currentPosition));
            const float moved0 = Distance(t0->currentPosition, t0->startPosition);
            const float moved1 = Distance(t1->currentPosition, t1->startPosition);
            if (d < kPinchThreshold && moved0 > s.moveThreshold)
                StartPan(t0, t1, 2);
            else if (t0->gestureCandidate && t1->gestureCandidate && t0->heldTime > s.holdTime &&
                     t1->heldTime > s.holdTime && moved0 < kRestTolerance && moved1 < kRestTolerance)
                StartLongPress(t0, t1, 2);
            else if (d > kPinchThreshold)
                BeginPinch(t0, t1);
        } else if (count == 0 && endedCount >= 1 && endedCount <= 2) {
            // The tap belongs to a finger that lifted in this update. When the
            // finger went down and up between two updates the recogniser never
            // saw it down, so the remembered touch is an older one: use the
            // finger that lifted instead.
            TavTouchRecord* touch = tapTouchEnded ? s.tapData.touch : firstEnded;
            if (!touch || !touch->gestureCandidate || touch->notifyResult == 0)
                break;
            TavTouchPosition p = Position(touch->x, touch->y);
            // The queue still holds this update's events. A Began or Moved at its front supplies
            // the tap position, for example the touch-down point when a lone finger came and went
            // within one update.
            if (s.rawCount > 0 && (s.rawQueue[0].kind == kTavTouchBegan || s.rawQueue[0].kind == kTavTouchMoved))
                p = Position(s.rawQueue[0].x, s.rawQueue[0].y);
            // Two fingers last seen at 2.00 and the final lift handled at 2.05 give 0.05, so the
            // tap counts two fingers. With no pair seen yet the difference is infinite and the tap
            // counts one.
            const bool twoFingers = now - s.lastTwoFingerTime < kTwoFingerWindow;
            const int32_t fingers = twoFingers ? 2 : 1;
            const float doubleTapDistance = twoFingers ? kPinchThreshold : kRestTolerance;
            // Measured from the end of the last tap to the start of this one: a tap from 1.0 to
            // 1.1 and another starting at 1.5 are 0.4 apart, under 0.5. The test must precede the
            // lines that overwrite lastTapPosition and lastTapEndTime, or the tap would be
            // compared with itself.
            if (touch->startTime - s.lastTapEndTime < kDoubleTapWindow &&
                Distance(p, s.lastTapPosition) < doubleTapDistance) {
                s.doubleTapData.touch = touch;
                s.doubleTapData.fingers = fingers;
                s.doubleTapData.position = p;
                Report(s.doubleTapList, kTavGestureBegan, &s.doubleTapData);
            }
            s.tapData.touch = touch;
            s.tapData.fingers = fingers;
            s.tapData.position = p;
            s.lastTapPosition = p;
            // The second tap of a double tap is reported as a plain tap too, after the double tap.
            // Storing its end below lets a quick third tap make another double tap.
            Report(s.tapList, kTavGestureBegan, &s.tapData);
            s.gestureState = kTavGestureIdle;
            s.lastTapEndTime = touch->startTime + touch->heldTime;
        }
        break;
    }
    }

    // 5.
    s.rawCount = 0;
    s.motionCount = 0;
}

void TavTouch::BeginPinch(TavTouchRecord* t0, TavTouchRecord* t1)
{
    TouchState& s = State();
    TavGesturePinchData& pinch = s.pinchData;
    pinch.touch = t0;
    pinch.secondTouch = t1;
    // A pinch uses both fingers up: for the rest of their lives they cannot long-press or tap,
    // though they can still pan afterwards.
    t0->gestureCandidate = 0;
    t1->gestureCandidate = 0;
    pinch.change = 0.0f;
    pinch.distance = DistanceXY(t0->currentPosition, t1->currentPosition);
    pinch.distance2 = pinch.distance;
    pinch.closing = DistanceXY(t0->startPosition, t1->startPosition) >= pinch.distance ? 1 : 0;
    Report(s.pinchList, kTavGestureBegan, &pinch);
    s.gestureState = kTavGesturePinch;
}

void TavTouch::UpdatePinch()
{
    TouchState& s = State();
    TavGesturePinchData& pinch = s.pinchData;
    const float distance = DistanceXY(pinch.touch->currentPosition, pinch.secondTouch->currentPosition);
    // Change is against the previous frame, so it must be taken before distance is replaced. Going
    // from 0.50 to 0.45 gives -0.05, yet closing stays 0 if the fingers started 0.30 apart,
    // because it compares with the gap at touch-down.
    pinch.change = distance - pinch.distance;
    pinch.distance = distance;
    pinch.distance2 = distance;
    pinch.closing =
        DistanceXY(pinch.touch->startPosition, pinch.secondTouch->startPosition) >= distance ? 1 : 0;
    Report(s.pinchList, kTavGestureChanged, &pinch);
}

void TavTouch::UpdatePan()
{
    TouchState& s = State();
    TavGesturePanData& pan = s.panData;
    const TavTouchRecord* touch = pan.touch;
    // The old position is needed for the change, so it is replaced only afterwards. A two-finger
    // pan moves with its first finger alone.
    pan.change = Subtract(touch->currentPosition, pan.position);
    pan.position = touch->currentPosition;
    pan.translation = Subtract(touch->currentPosition, touch->startPosition);
    Report(s.panList, kTavGestureChanged, &pan);
}

// ---------------------------------------------------------------------------
// Queries

int32_t TavTouch::GetGestureState()
{
    return State().gestureState;
}

int32_t TavTouch::GetActiveTouchCount()
{
    return static_cast<int32_t>(State().activeList.GetCount());
}

TavTouchRecord* TavTouch::GetActiveTouch(int32_t index)
{
    auto* n = State().activeList.GetHead();
    // Index 0 is the finger that has been down longest. A negative index skips the loop with the
    // head still in hand, so the return has to test for it.
    for (int32_t i = 0; n && i < index; ++i)
        n = n->next;
    return index >= 0 && n ? n->item : nullptr;
}

TavTouchRecord* TavTouch::FindActiveTouch(void* identity)
{
    for (auto* n = State().activeList.GetHead(); n; n = n->next)
        if (n->item->identity == identity)
            return n->item;
    return nullptr;
}

int32_t TavTouch::GetQueuedTouchEventCount()
{
    return State().rawCount;
}

int32_t TavTouch::GetQueuedMotionEventCount()
{
    return State().motionCount;
}

const TavTouch::RawEvent* TavTouch::GetQueuedTouchEvent(int32_t index)
{
    TouchState& s = State();
    // Points into the queue itself: Update empties it and new events overwrite the slots, so the
    // pointer is good only until then.
    return index >= 0 && index < s.rawCount ? &s.rawQueue[index] : nullptr;
}

const TavTouch::MotionEvent* TavTouch::GetQueuedMotionEvent(int32_t index)
{
    TouchState& s = State();
    return index >= 0 && index < s.motionCount ? &s.motionQueue[index] : nullptr;
}

double TavTouch::GetLastTapEndTime()
{
    return State().lastTapEndTime;
}

const TavGestureTapData& TavTouch::GetTapData()
{
    return State().tapData;
}

const TavGestureTapData& TavTouch::GetDoubleTapData()
{
    return State().doubleTapData;
}

const TavGesturePanData& TavTouch::GetPanData()
{
    // After a pan ends its touch is null, while position and translation keep their last values.
    return State().panData;
}

const TavGesturePinchData& TavTouch::GetPinchData()
{
    return State().pinchData;
}

const TavGestureLongPressData& TavTouch::GetLongPressData()
{
    return State().longPressData;
}
