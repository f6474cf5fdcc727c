#pragma once

// Stand-in for ObjectPlacementManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.
//
// It keeps the one object being placed as the name of its object spec and
// its shop item: PlaceNewObject selects it (a new copy), FinishPlacement and
// CancelPlacement end place mode. The place is always valid and the object
// turns freely. Main thread only.

#include <string>

namespace ObjectPlacementManager {
void Update(float dt);
void PlaceNewObject(const char* specName, const char* shopItemId);
// Whether an object is being placed, and its spec's name and shop item.
bool HasSelected();
const std::string& GetSelectedSpecName();
const std::string& GetSelectedItemId();
bool CanPlaceSelected();
bool CanRotateSelected();
void RotateSelected(float radians);
// The turn of the selected object so far, radians.
float GetSelectedRotation();
void FinishPlacement();
void CancelPlacement();
} // namespace ObjectPlacementManager
