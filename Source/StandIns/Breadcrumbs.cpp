/*
 * Records the breadcrumb calls in the order they arrive and keeps no crumbs, so saving writes
 * nothing to the dictionary and loading reads nothing from it.
 */
#include "Breadcrumbs.h"

#include "StandInRecord.h"

void Breadcrumbs::Initialise()
{
    standins::Record("Breadcrumbs::Initialise");
}

void Breadcrumbs::OnWorldCreated()
{
    standins::Record("Breadcrumbs::OnWorldCreated");
}

void Breadcrumbs::Reset()
{
    standins::Record("Breadcrumbs::Reset");
}

void Breadcrumbs::Update([[maybe_unused]] float dt)
{
    standins::RecordF("Breadcrumbs::Update", "%g", static_cast<double>(dt));
}

void Breadcrumbs::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // Only the id and the number of values go into the record; the values themselves are not read.
    standins::RecordF("Breadcrumbs::OnGameEvent", "%d,%d", id, count);
}

void Breadcrumbs::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Breadcrumbs::Save");
}

void Breadcrumbs::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Breadcrumbs::Load");
}

void Breadcrumbs::RemoveGemCrumb(const char* category, const char* item)
{
    // The separator here is a comma and a space, which a test comparing the recorded text must
    // match.
    standins::RecordF("Breadcrumbs::RemoveGemCrumb", "%s, %s", category, item);
}

