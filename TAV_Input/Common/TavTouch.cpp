#include "TavTouch.h"

#include <chrono>
#include <cmath>
#include <new>

namespace {

// Distances for gesture recognition, in screen fractions.
constexpr float kRestTolerance = 0.05f;   // long-press finger stays within; one-finger double-tap distance
constexpr float kPinchThreshold = 0.15f;  // distance change that starts a pinch; two-finger double-tap distance
constexpr double kTwoFingerWindow = static_cast<double>(0.1f); // two fingers down this recently make a two-finger tap
constexpr double kDoubleTapWindow = 0.5;  // previous tap's end to this tap's start

// A never-used record carries this identity so that no platform touch
// (a real object address) can match it by accident.
void* const kUnusedIdentity = reinterpret_cast<void*>(uintptr_t{255});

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
    TavLinkedList<TavTouchRecord> activeList;

    TavLinkedList<TavTouchNotifyRegistration> notifyList;
    TavLinkedList<TavGestureRegistration> tapList;
    TavLinkedList<TavGestureRegistration> doubleTapList;
    TavLinkedList<TavGestureRegistration> panList;
    TavLinkedList<TavGestureRegistration> pinchList;
    TavLinkedList<TavGestureRegistration> longPressList;

    int32_t gestureState = kTavGestureIdle;
    double lastTapEndTime = 0.0;
    double lastTwoFingerTime = 0.0;
    TavTouchPosition lastTapPosition;
    TavTouchRecord* tapTouch = nullptr;
    TavTouchRecord* tapTouch2 = nullptr;

    TavGestureTapData tapData;
    TavGestureTapData doubleTapData;
    TavGesturePanData panData;
    TavGesturePinchData pinchData;
    TavGestureLongPressData longPressData;
};

TouchState& State()
{
    static TouchState state;
    return state;
}

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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

} // namespace

void TavTouch::Initialise(const TavTouchSettings& settings)
{
    TouchState& s = State();
    if (s.initialised)
        return;
    s.holdTime = settings.holdTime;
    s.moveThreshold = settings.moveThreshold;
    s.initialised = true;
}

void TavTouch::Deinitialise()
{
    TouchState& s = State();
    s.rawCount = 0;
    s.motionCount = 0;
    s.initialised = false;
}

bool TavTouch::IsInitialised()
{
    return State().initialised;
}

void TavTouch::Update()
{
    TouchState& s = State();
    (void)Now();
    s.rawCount = 0;
    s.motionCount = 0;
}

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

void TavTouch::CancelAllTouches(double time)
{
    for (auto* n = State().activeList.GetHead(); n; n = n->next)
        if (!QueueRaw(RawEvent{kTavTouchCancelled, n->item->identity, 0.0f, 0.0f, 0.0f, 0.0f, time}))
            break;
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
    return index >= 0 && index < s.rawCount ? &s.rawQueue[index] : nullptr;
}

const TavTouch::MotionEvent* TavTouch::GetQueuedMotionEvent(int32_t index)
{
    TouchState& s = State();
    return index >= 0 && index < s.motionCount ? &s.motionQueue[index] : nullptr;
}

int32_t TavTouch::GetGestureState()
{
    return State().gestureState;
}
