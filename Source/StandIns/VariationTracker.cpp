/*
 * Records calls and keeps a single flag, the answer to whether a touch reaction is due. A test
 * sets the flag, and it stays set through repeated questions until ResetReactionTime clears it.
 */
#include "VariationTracker.h"

#include "StandInRecord.h"

void VariationTracker::Initialise()
{
    standins::Record("VariationTracker::Initialise");
}

void VariationTracker::Deinitialise()
{
    standins::Record("VariationTracker::Deinitialise");
}

void VariationTracker::Update([[maybe_unused]] float dt)
{
    standins::RecordF("VariationTracker::Update", "%g", static_cast<double>(dt));
}

void VariationTracker::QueueHighFiveInRange([[maybe_unused]] int32_t slot, [[maybe_unused]] int32_t level)
{
    standins::RecordF("VariationTracker::QueueHighFiveInRange", "%d,%d", slot, level);
}

void VariationTracker::Save()
{
    standins::Record("VariationTracker::Save");
}

bool VariationTracker::Load()
{
    standins::Record("VariationTracker::Load");
    // Reports that nothing was loaded, whatever Save was asked before.
    return false;
}


namespace {
bool g_touchReactionDue = false;
} // namespace

bool VariationTracker::IsTouchReactionDue()
{
    standins::Record("VariationTracker::IsTouchReactionDue");
    return g_touchReactionDue;
}

void VariationTracker::ResetReactionTime()
{
    standins::Record("VariationTracker::ResetReactionTime");
    g_touchReactionDue = false;
}

// Not recorded, so a test's own setup leaves no entry in the log it checks.
void VariationTracker::SetStandInTouchReactionDue(bool due)
{
    g_touchReactionDue = due;
}
