/*
 * Records each quest progress call by name alone; root is not touched, so saving writes nothing
 * and loading changes nothing.
 */
#include "QuestProgress.h"

#include "StandInRecord.h"

void QuestProgress::RestorePauseTime()
{
    standins::Record("QuestProgress::RestorePauseTime");
}

void QuestProgress::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("QuestProgress::Save");
}

void QuestProgress::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    // A load with defaults and one without are recorded alike.
    standins::Record("QuestProgress::Load");
}

void QuestProgress::Reset()
{
    standins::Record("QuestProgress::Reset");
}

void QuestProgress::CompleteTermIfResolved()
{
    standins::Record("QuestProgress::CompleteTermIfResolved");
}

