#pragma once

// Stand-in for TrainingData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace TrainingData {
void Initialise();
void Deinitialise();
} // namespace TrainingData
