#include "TrainingData.h"

#include "StandInRecord.h"

void TrainingData::Initialise()
{
    standins::Record("TrainingData::Initialise");
}

void TrainingData::Deinitialise()
{
    standins::Record("TrainingData::Deinitialise");
}

void TrainingData::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("TrainingData::Save");
}

void TrainingData::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("TrainingData::Load");
}

void TrainingData::Reset()
{
    standins::Record("TrainingData::Reset");
}

