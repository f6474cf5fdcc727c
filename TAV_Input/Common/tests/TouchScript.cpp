/*
 * Replays scripted touch frames through TavTouch and records the gestures it reports as text
 * lines. RunFrame sets the shared clock, queues the frame's events and calls Update; the callbacks
 * registered by RecordGestures format each report and append it to Log(). Clock and log are
 * function-level statics, so their contents carry over from one script to the next until a caller
 * resets them.
 */
#include "TouchScript.h"

#include <cstdarg>
#include <cstdio>


namespace touchscript {

double& Clock()
{
    static double now = 0.0;
    return now;
}

// Reads the same static that RunFrame writes, so a holder of this function sees each new frame
// time at once.
double ReadClock()
{
    return Clock();
}

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

void RunFrame(const Frame& frame)
{
    // Set before Update, so code reading the clock during the update gets this frame's time.
    Clock() = frame.time;
    for (const Event& e : frame.events) {
        switch (e.kind) {
        case 'b':
            TavTouch::QueueTouchBegan(Finger(e.finger), e.x, e.y, frame.time);
            break;
        case 'm':
            TavTouch::QueueTouchMoved(Finger(e.finger), e.x, e.y, 0.0f, 0.0f, frame.time);
            break;
        case 'e':
            TavTouch::QueueTouchEnded(Finger(e.finger), frame.time);
            break;
        case 'c':
            TavTouch::QueueTouchCancelled(Finger(e.finger), frame.time);
            break;
        default:
            break;
        }
    }
    // Runs even when the frame has no events: an empty frame lets time pass while fingers stay
    // down.
    TavTouch::Update();
}

void Run(const std::vector<Frame>& frames)
{
    for (const Frame& frame : frames)
        RunFrame(frame);
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Longer text is cut to 159 characters plus the terminator.
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Serves both tap kinds; the registered name tells them apart, giving for example "dtap:3 f1
// (0.50,0.25)" for state 3.
int32_t OnTap(int32_t state, TavGestureData* data, void* name)
{
    auto* tap = static_cast<TavGestureTapData*>(data);
    Log().push_back(Format("%s:%d f%d (%.2f,%.2f)", static_cast<const char*>(name), state, tap->fingers,
                           tap->position.x, tap->position.y));
    return 1;
}

// The end report logs the state alone, so expected lines don't depend on its final values.
int32_t OnPan(int32_t state, TavGestureData* data, void*)
{
    auto* pan = static_cast<TavGesturePanData*>(data);
    if (state == kTavGestureEnded)
        Log().push_back("pan:3");
    else
        Log().push_back(Format("pan:%d f%d p(%.2f,%.2f) t(%.2f,%.2f) c(%.2f,%.2f)", state, pan->fingers,
                               pan->position.x, pan->position.y, pan->translation.x, pan->translation.y,
                               pan->change.x, pan->change.y));
    return 1;
}

int32_t OnPinch(int32_t state, TavGestureData* data, void*)
{
    auto* pinch = static_cast<TavGesturePinchData*>(data);
    if (state == kTavGestureEnded)
        Log().push_back("pinch:3");
    else
        Log().push_back(Format("pinch:%d c%d d%.2f ch%.2f", state, pinch->closing, pinch->distance, pinch->change));
    return 1;
}

int32_t OnLongPress(int32_t state, TavGestureData* data, void*)
{
    auto* press = static_cast<TavGestureLongPressData*>(data);
    if (state == kTavGestureEnded)
        Log().push_back("press:3");
    else
        Log().push_back(Format("press:%d f%d (%.2f,%.2f)", state, press->fingers, press->position.x,
                               press->position.y));
    return 1;
}

} // namespace

void RecordGestures()
{
    // Static because the callbacks read these names long after this function has returned.
    static char tap[] = "tap";
    static char doubleTap[] = "dtap";
    TavTouch::AddGestureTapNotifyFunction(OnTap, tap);
    TavTouch::AddGestureDoubleTapNotifyFunction(OnTap, doubleTap);
    TavTouch::AddGesturePanNotifyFunction(OnPan, nullptr);
    TavTouch::AddGesturePinchNotifyFunction(OnPinch, nullptr);
    TavTouch::AddGestureLongPressNotifyFunction(OnLongPress, nullptr);
}

} // namespace touchscript
