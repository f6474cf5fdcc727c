#include "AIDirectorStandIn.h"

#include "WorldObjectView.h"
#include "StandInRecord.h"

#include <deque>

namespace {

// Null means that no real director is installed; requests are then only recorded.
const AIDirectorStandIn::Forwarding* g_forwarding = nullptr;

// Arguments that an operation does not have arrive as null, false or 0. The receiver must
// therefore look at the operation before it reads a or b: kSleep brings only a, and kHighFive
// neither.
void Forward(AIDirectorStandIn::Operation operation, const float* a = nullptr, const float* b = nullptr,
             DynamicObject* object = nullptr, bool run = false, float parameter = 0.0f)
{
    if (g_forwarding && g_forwarding->request)
        g_forwarding->request(operation, a, b, object, run, parameter);
}

// The three requests made of a position and a facing share this format, so their entries differ
// only in the call name.
void RecordAt(const char* call, const float a[3], const float b[3])
{
    standins::RecordF(call, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", static_cast<double>(a[0]), static_cast<double>(a[1]),
                      static_cast<double>(a[2]), static_cast<double>(b[0]), static_cast<double>(b[1]),
                      static_cast<double>(b[2]));
}

} // namespace

void AIDirectorStandIn::SetForwarding(const Forwarding* forwarding)
{
    g_forwarding = forwarding;
}

void AIDirectorStandIn::RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter)
{
    // Recording comes before forwarding, so this entry stands ahead of anything the real director
    // records while it handles the request.
    standins::RecordF("AIDirector::RequestMoveTo", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,run=%d,%g",
                      static_cast<double>(target[0]), static_cast<double>(target[1]), static_cast<double>(target[2]),
                      static_cast<double>(facing[0]), static_cast<double>(facing[1]), static_cast<double>(facing[2]),
                      run ? 1 : 0, static_cast<double>(moveParameter));
    Forward(Operation::kMoveTo, target, facing, nullptr, run, moveParameter);
}

void AIDirectorStandIn::RequestScrubFloor(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestScrubFloor", position, facing);
    Forward(Operation::kScrubFloor, position, facing);
}

void AIDirectorStandIn::RequestSleep(const float direction[3])
{
    standins::RecordF("AIDirector::RequestSleep", "%g,%g,%g", static_cast<double>(direction[0]),
                      static_cast<double>(direction[1]), static_cast<double>(direction[2]));
    // The direction travels in the first vector and the second stays null.
    Forward(Operation::kSleep, direction);
}

void AIDirectorStandIn::RequestPressups(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestPressups", position, facing);
    Forward(Operation::kPressups, position, facing);
}

void AIDirectorStandIn::RequestMeditate(const float position[3], const float facing[3])
{
    RecordAt("AIDirector::RequestMeditate", position, facing);
    Forward(Operation::kMeditate, position, facing);
}

void AIDirectorStandIn::RequestHighFive()
{
    standins::Record("AIDirector::RequestHighFive");
    Forward(Operation::kHighFive);
}

void AIDirectorStandIn::RequestSneeze()
{
    standins::Record("AIDirector::RequestSneeze");
    Forward(Operation::kSneeze);
}

void AIDirectorStandIn::RequestOpenFloorTraining()
{
    standins::Record("AIDirector::RequestOpenFloorTraining");
    Forward(Operation::kOpenFloorTraining);
}

void AIDirectorStandIn::RequestYoga()
{
    standins::Record("AIDirector::RequestYoga");
    Forward(Operation::kYoga);
}

void AIDirectorStandIn::GetEntryPosition(float outOffset[3])
{
    // The built-in offset below is used when there is no table, no entryPosition function, or that
    // function answers false.
    if (g_forwarding && g_forwarding->entryPosition && g_forwarding->entryPosition(outOffset))
        return;
    outOffset[0] = 1.0f;
    outOffset[1] = 0.0f;
    outOffset[2] = 0.5f;
}

namespace {
// A deque: tests keep references to the routines they add.
std::deque<AIDirectorStandIn::RoutineStandIn> g_routines;
int32_t g_currentRoutineKind = 0;
} // namespace

// The forwarding table is not asked: only routines added through AddStandInRoutine are found, even
// while a real director is installed. The first one added with the kind wins.
AIDirectorStandIn::RoutineStandIn* AIDirectorStandIn::GetRoutine(int32_t kind)
{
    if (!standins::GetAnswers().hasPlayerCharacter)
        return nullptr;
    for (RoutineStandIn& routine : g_routines)
        if (routine.kind == kind)
            return &routine;
    return nullptr;
}

// When the table answers, its value is returned unchanged, including -1 for no running routine,
// and the player character is not checked. Otherwise idle is 0, so callers have to treat both
// values as idle.
int32_t AIDirectorStandIn::GetCurrentRoutineKind()
{
    int32_t real = -1;
    if (g_forwarding && g_forwarding->currentKind && g_forwarding->currentKind(&real))
        return real;
    return standins::GetAnswers().hasPlayerCharacter ? g_currentRoutineKind : 0;
}

bool AIDirectorStandIn::CancelRoutine(int32_t kind, bool immediately)
{
    standins::RecordF("AIDirector::CancelRoutine", "%d,%d", kind, immediately ? 1 : 0);
    // Only a true answer ends the call here, and the settable kind then stays as it was. On false
    // the settable kind is tried: with kind 4 set, the first CancelRoutine(4, ...) returns true
    // and sets it to 0, and a second returns false.
    if (g_forwarding && g_forwarding->cancel && g_forwarding->cancel(kind, immediately))
        return true;
    const bool running = g_currentRoutineKind == kind && kind != 0;
    if (running)
        g_currentRoutineKind = 0;
    return running;
}

void AIDirectorStandIn::RequestDummy(DynamicObject* dummy)
{
    standins::RecordF("AIDirector::RequestDummy", "%s", dummy ? WorldObjectView::NameOf(dummy) : "none");
    // A null dummy is still forwarded, as a null object, although the record says "none".
    Forward(Operation::kDummy, nullptr, nullptr, dummy);
}

void AIDirectorStandIn::RequestPunchBag(DynamicObject* bag)
{
    standins::RecordF("AIDirector::RequestPunchBag", "%s", bag ? WorldObjectView::NameOf(bag) : "none");
    Forward(Operation::kPunchBag, nullptr, nullptr, bag);
}

void AIDirectorStandIn::RequestSkating()
{
    standins::Record("AIDirector::RequestSkating");
    Forward(Operation::kSkating);
}

void AIDirectorStandIn::RequestTrampoline(DynamicObject* trampoline)
{
    standins::RecordF("AIDirector::RequestTrampoline", "%s", trampoline ? WorldObjectView::NameOf(trampoline) : "none");
    Forward(Operation::kTrampoline, nullptr, nullptr, trampoline);
}

void AIDirectorStandIn::RequestDeflect()
{
    standins::Record("AIDirector::RequestDeflect");
    Forward(Operation::kDeflect);
}

void AIDirectorStandIn::RequestInterestingObject(DynamicObject* object)
{
    standins::RecordF("AIDirector::RequestInterestingObject", "%s", object ? WorldObjectView::NameOf(object) : "none");
    Forward(Operation::kInterestingObject, nullptr, nullptr, object);
}

void AIDirectorStandIn::RequestObjectInteract(DynamicObject* object)
{
    standins::RecordF("AIDirector::RequestObjectInteract", "%s", object ? WorldObjectView::NameOf(object) : "none");
    Forward(Operation::kObjectInteract, nullptr, nullptr, object);
}

void AIDirectorStandIn::RequestRecovery(int32_t setUp, int32_t limb, int32_t extra)
{
    standins::RecordF("AIDirector::RequestRecovery", "%d,%d,%d", setUp, limb, extra);
    // Forwarding has no integer arguments, so the three numbers travel as floats in the first
    // vector: set-up 1, limb 3 and extra 0 become {1, 3, 0}. The array is local, so the receiver
    // must read it during the call and not keep the pointer.
    const float values[3] = {static_cast<float>(setUp), static_cast<float>(limb), static_cast<float>(extra)};
    Forward(Operation::kRecovery, values);
}

namespace {
bool g_handlesGesture = false;
CharacterNavigator* g_navigator = nullptr;
} // namespace

bool AIDirectorStandIn::CurrentRoutineHandlesGesture(const void* touch)
{
    standins::Record("AIDirector::CurrentRoutineHandlesGesture");
    // Unlike CancelRoutine, a false from the table is final here; the settable answer counts only
    // when the table has no such function.
    if (g_forwarding && g_forwarding->handlesGesture)
        return g_forwarding->handlesGesture(touch);
    return g_handlesGesture;
}

void AIDirectorStandIn::SetStandInHandlesGesture(bool handles)
{
    g_handlesGesture = handles;
}

CharacterNavigator* AIDirectorStandIn::GetNavigator()
{
    return g_navigator;
}

void AIDirectorStandIn::SetNavigator(CharacterNavigator* navigator)
{
    g_navigator = navigator;
}

AIDirectorStandIn::RoutineStandIn& AIDirectorStandIn::AddStandInRoutine(int32_t kind, DynamicObject* target)
{
    // The values follow the order of the struct's fields: kind, target, active, competency 0 and
    // no active bag. getUpVariation is left at its default of 0. The returned reference lets a
    // test change them afterwards.
    g_routines.push_back(RoutineStandIn{kind, target, true, 0.0f, nullptr});
    return g_routines.back();
}

void AIDirectorStandIn::SetCurrentRoutineKind(int32_t kind)
{
    g_currentRoutineKind = kind;
}

// The forwarding table and the navigator survive this. They are removed with
// SetForwarding(nullptr) and SetNavigator(nullptr), and until then queries can still be answered
// by the real director.
void AIDirectorStandIn::ResetStandIn()
{
    g_routines.clear();
    g_currentRoutineKind = 0;
    g_handlesGesture = false;
}
