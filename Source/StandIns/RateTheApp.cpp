/*
 * Records each call by name, with the id and value count added for game events, and keeps no state
 * of its own.
 */
#include "RateTheApp.h"

#include "StandInRecord.h"

void RateTheApp::Initialise()
{
    standins::Record("RateTheApp::Initialise");
}

void RateTheApp::Deinitialise()
{
    standins::Record("RateTheApp::Deinitialise");
}

void RateTheApp::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // The values are not read: event 5 with 2 values is recorded as "5,2".
    standins::RecordF("RateTheApp::OnGameEvent", "%d,%d", id, count);
}

void RateTheApp::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("RateTheApp::Save");
}

void RateTheApp::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("RateTheApp::Load");
}

void RateTheApp::Reset()
{
    standins::Record("RateTheApp::Reset");
}

