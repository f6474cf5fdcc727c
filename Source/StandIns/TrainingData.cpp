/*
 * Records the start and stop calls; no training data is loaded or freed.
 */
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
