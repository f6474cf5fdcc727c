#pragma once

// Locate, dislocate and relocate of the definition attribute types read from
// assets (26, 38, 39, 60, 63, 64, 69, 72, 77, 80, 81, 84) and of type 21.
// Offsets count from the attribute's start unless a type says otherwise;
// every one is checked against the attribute's size before anything changes.
//
// Stored object identifiers (the event tracks of type 26, the object of type
// 21) stay identifiers: a 32-bit field cannot hold a pointer, so readers
// resolve them through KR::Manager::findObjectByID when they use them.

#include "KR/AttribData.h"

namespace KR {

bool locateSourceEventTracks(AttribData* attrib, uint32_t size); // 26
void dislocateSourceEventTracks(AttribData* attrib);
void relocateSourceEventTracks(AttribData* attrib);
// The object identifiers of list `list` (0 discrete, 1 curve, 2 duration) and
// the count.
const uint32_t* getSourceEventTrackIDs(const AttribData* attrib, uint32_t list, uint32_t* outCount);

bool locateOffsetDefinition(AttribData* attrib, uint32_t size); // 39, 60, 69, 72, 77, 80, 81, 84
void dislocateOffsetDefinition(AttribData* attrib);
void relocateOffsetDefinition(AttribData* attrib);

bool locateClosestAnimDef(AttribData* attrib, uint32_t size); // 38
void dislocateClosestAnimDef(AttribData* attrib);

bool locateDataItemArrayDef(AttribData* attrib, uint32_t size); // 63, 64
void dislocateDataItemArrayDef(AttribData* attrib);

} // namespace KR
