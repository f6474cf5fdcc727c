/*
 * Resets the target to its defaults before reading the placement keys, so nothing from an earlier
 * load survives and a null block leaves just those defaults.
 */
#include "DynamicObject/PlacementData.h"

#include "JsonHelpers.h"

void PlacementData::Load(const TavJSONValue* block, PlacementData& out)
{
    out = PlacementData{};
    if (!block)
        return;
    JsonHelpers::GetBool(block, "CanMoveInObjectPlacement", &out.canMove);
    JsonHelpers::GetBool(block, "CanRotateInObjectPlacement", &out.canRotate);
    if (JsonHelpers::GetFloat(block, "PLACEMENT_CONSTRAINT_Z_AXIS", &out.zConstraint))
        out.constrainedOnZ = true;
    JsonHelpers::GetBool(block, "PLACEMENT_STACKABLE", &out.stackable);
}
