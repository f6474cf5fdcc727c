/*
 * Answers the game's tutorial questions without running a tutorial. Events and starts are only
 * recorded, while existence and running come from the settable answers. The current tutorial and
 * the input permissions are kept here and change only when a caller sets them, so StartTutorial
 * alters none of these.
 */
#include "TutorialManager.h"

#include "StandInRecord.h"

void TutorialManager::Initialise()
{
    standins::Record("TutorialManager::Initialise");
}

void TutorialManager::Deinitialise()
{
    standins::Record("TutorialManager::Deinitialise");
}

void TutorialManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("TutorialManager::Update", "%g", static_cast<double>(dt));
}

bool TutorialManager::Exists()
{
    return standins::GetAnswers().tutorialExists;
}

bool TutorialManager::IsRunning()
{
    return standins::GetAnswers().tutorialRunning;
}

void TutorialManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // Keeps the event's id and number of values; the values themselves are not read.
    standins::RecordF("TutorialManager::OnGameEvent", "%d,%d", id, count);
}

// Returns the pointer by reference, so callers can assign the current tutorial as well as read it.
// It is null until someone does, and nothing here owns what it points to.
TutorialManager::Tutorial*& TutorialManager::CurrentTutorial()
{
    static Tutorial* s_current = nullptr;
    return s_current;
}

void TutorialManager::StartTutorial([[maybe_unused]] const char* id, [[maybe_unused]] const char* state)
{
    standins::RecordF("TutorialManager::StartTutorial", "%s,%s", id, state);
}

namespace {
// Both gestures are allowed until SetInputPermissions says otherwise.
bool g_tapAllowed = true;
bool g_holdAllowed = true;
} // namespace

bool TutorialManager::IsTapAllowed()
{
    return g_tapAllowed;
}

bool TutorialManager::IsHoldAllowed()
{
    return g_holdAllowed;
}

// Sets both permissions at once, so a caller changing one must pass the other's present value too.
void TutorialManager::SetInputPermissions(bool tap, bool hold)
{
    g_tapAllowed = tap;
    g_holdAllowed = hold;
}
