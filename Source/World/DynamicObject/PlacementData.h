#pragma once

// An object spec's "PLACEMENT_DATA": how object placement lets the player
// move, turn and stack its objects.

struct TavJSONValue;

struct PlacementData {
    bool canMove = true;
    bool canRotate = true;
    // Set by the presence of "PLACEMENT_CONSTRAINT_Z_AXIS", whatever its
    // value.
    bool constrainedOnZ = false;
    float zConstraint = 0.0f;
    bool stackable = false;

    // Reads the block (null: the defaults).
    static void Load(const TavJSONValue* block, PlacementData& out);
};
