#include "AIDirector.h"

#include "WorldObjectView.h"
#include "StandInRecord.h"

#include <deque>

namespace {

// Writes the position and then the facing with three decimals, for example
// "1.000,0.000,0.500,0.000,0.000,1.000". Comparisons against the record depend on this exact text.
void RecordAt(const char* call, const float a[3], const float b[3])
{
    standins::RecordF(call, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", static_cast<double>(a[0]), static_cast<double>(a[1]),
                      static_cast<double>(a[2]), static_cast<double>(b[0]), static_cast<double>(b[1]),
                      static_cast<double>(b[2]));
}

} // namespace

void AIDirector::RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter)
{
    // The vectors have fixed decimals but moveParameter uses %g, so running with 0.5 ends the text
    // in "run=1,0.5".
    standins::RecordF("AIDirector::RequestMoveTo", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,run=%d,%g",
                      static_cast<double>(target[0]), static_cast<double>(target[1]), static_cast<double>(target[2]),
                      static_cast<double>(facing[0]), static_cast<double>(facing[1]), static_cast<double>(facing[2]),
                      run ? 1 : 0, static_cast<double>(moveParameter));
}

void AIDirector::RequestScrubFloor(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestScrubFloor", position, facing);
}

void AIDirector::RequestSleep(const float direction[3])
{
    // With %g trailing zeros are dropped: the direction (0, 0, 1) is recorded as "0,0,1".
    standins::RecordF("AIDirector::RequestSleep", "%g,%g,%g", static_cast<double>(direction[0]),
                      static_cast<double>(direction[1]), static_cast<double>(direction[2]));
}

void AIDirector::RequestPressups(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestPressups", position, facing);
}

void AIDirector::RequestMeditate(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestMeditate", position, facing);
}

void AIDirector::RequestHighFive()
{
    standins::Record("AIDirector::RequestHighFive");
}

void AIDirector::RequestSneeze()
{
    standins::Record("AIDirector::RequestSneeze");
}

void AIDirector::RequestOpenFloorTraining()
{
    standins::Record("AIDirector::RequestOpenFloorTraining");
}

void AIDirector::RequestYoga()
{
    standins::Record("AIDirector::RequestYoga");
}

void AIDirector::GetEntryPosition(float outOffset[3])
{
    outOffset[0] = 1.0f;
    outOffset[1] = 0.0f;
    outOffset[2] = 0.5f;
}

namespace {
// A deque: tests keep references to the routines they add.
std::deque<AIDirector::RoutineStandIn> g_routines;
// 0 means that no routine runs.
int32_t g_currentRoutineKind = 0;
CharacterNavigator* g_navigator = nullptr;
} // namespace

// If two routines were added with the same kind, the one added first is returned. The pointer
// leads into g_routines, so changes through it are seen by later calls, and it dies with
// ResetStandIn.
AIDirector::RoutineStandIn* AIDirector::GetRoutine(int32_t kind)
{
    if (!standins::GetAnswers().hasPlayerCharacter)
        return nullptr;
    for (RoutineStandIn& routine : g_routines)
        if (routine.kind == kind)
            return &routine;
    return nullptr;
}

int32_t AIDirector::GetCurrentRoutineKind()
{
    // The stored kind is only masked while there is no player character; it shows again once there
    // is one.
    return standins::GetAnswers().hasPlayerCharacter ? g_currentRoutineKind : 0;
}

bool AIDirector::CancelRoutine(int32_t kind, bool immediately)
{
    standins::RecordF("AIDirector::CancelRoutine", "%d,%d", kind, immediately ? 1 : 0);
    // Kind 0 is excluded because it equals the idle value: cancelling 0 while nothing runs must
    // not report success. The routine's entry in g_routines stays, so GetRoutine still finds it
    // after a cancel.
    const bool running = g_currentRoutineKind == kind && kind != 0;
    if (running)
        g_currentRoutineKind = 0;
    return running;
}

void AIDirector::RequestDummy(DynamicObject* dummy)
{
    // A null object is recorded as "none", and NameOf is not asked about it.
    standins::RecordF("AIDirector::RequestDummy", "%s", dummy ? WorldObjectView::NameOf(dummy) : "none");
}

void AIDirector::RequestPunchBag(DynamicObject* bag)
{
    standins::RecordF("AIDirector::RequestPunchBag", "%s", bag ? WorldObjectView::NameOf(bag) : "none");
}

void AIDirector::RequestInterestingObject(DynamicObject* object)
{
    standins::RecordF("AIDirector::RequestInterestingObject", "%s", object ? WorldObjectView::NameOf(object) : "none");
}

void AIDirector::RequestObjectInteract(DynamicObject* object)
{
    standins::RecordF("AIDirector::RequestObjectInteract", "%s", object ? WorldObjectView::NameOf(object) : "none");
}

void AIDirector::RequestRecovery(int32_t setUp, int32_t limb, int32_t extra)
{
    standins::RecordF("AIDirector::RequestRecovery", "%d,%d,%d", setUp, limb, extra);
}

namespace {
bool g_handlesGesture = false;
} // namespace

// The answer does not depend on the touch; it is whatever SetStandInHandlesGesture last stored.
bool AIDirector::CurrentRoutineHandlesGesture([[maybe_unused]] const void* touch)
{
    standins::Record("AIDirector::CurrentRoutineHandlesGesture");
    return g_handlesGesture;
}

void AIDirector::SetStandInHandlesGesture(bool handles)
{
    g_handlesGesture = handles;
}

void AIDirector::RequestSkating()
{
    standins::Record("AIDirector::RequestSkating");
}

void AIDirector::RequestTrampoline(DynamicObject* trampoline)
{
    standins::RecordF("AIDirector::RequestTrampoline", "%s", trampoline ? WorldObjectView::NameOf(trampoline) : "none");
}

void AIDirector::RequestDeflect()
{
    standins::Record("AIDirector::RequestDeflect");
}

AIDirector::RoutineStandIn& AIDirector::AddStandInRoutine(int32_t kind, DynamicObject* target)
{
    // Adding at the end of a deque moves no existing element, so references returned by earlier
    // calls remain valid.
    g_routines.push_back(RoutineStandIn{kind, target, true, 0.0f, nullptr});
    return g_routines.back();
}

void AIDirector::SetCurrentRoutineKind(int32_t kind)
{
    g_currentRoutineKind = kind;
}

CharacterNavigator* AIDirector::GetNavigator()
{
    return g_navigator;
}

void AIDirector::SetNavigator(CharacterNavigator* navigator)
{
    g_navigator = navigator;
}

// The navigator is not touched here; a test that set one takes it away with SetNavigator(nullptr).
void AIDirector::ResetStandIn()
{
    g_routines.clear();
    g_currentRoutineKind = 0;
    g_handlesGesture = false;
}
