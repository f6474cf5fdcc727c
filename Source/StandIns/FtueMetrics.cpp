/*
 * Records each call by name, adding the id and value count for game events.
 */
#include "FtueMetrics.h"

#include "StandInRecord.h"

void FtueMetrics::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("FtueMetrics::OnGameEvent", "%d,%d", id, count);
}

// Leaves root untouched, so a save gains nothing from this call.
void FtueMetrics::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("FtueMetrics::Save");
}

void FtueMetrics::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("FtueMetrics::Load");
}

void FtueMetrics::Reset()
{
    standins::Record("FtueMetrics::Reset");
}

