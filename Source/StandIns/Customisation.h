#pragma once

// Stand-in for Customisation until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace Customisation {
void Initialise();
void Deinitialise();
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
} // namespace Customisation
