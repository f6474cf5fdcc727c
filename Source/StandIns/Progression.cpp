#include "Progression.h"

#include "StandInRecord.h"

void Progression::Initialise()
{
    standins::Record("Progression::Initialise");
}

void Progression::GrantAllPendingRewards()
{
    standins::Record("Progression::GrantAllPendingRewards");
}

void Progression::UpdatePendingItemRewards([[maybe_unused]] float dt)
{
    standins::RecordF("Progression::UpdatePendingItemRewards", "%g", static_cast<double>(dt));
}

void Progression::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Progression::Save");
}

void Progression::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("Progression::Load");
}

