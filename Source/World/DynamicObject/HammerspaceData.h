#pragma once

// An object spec's "HAMMERSPACE_DATA": where the object sits in the player
// character's hammerspace, for the code that places it there.

struct TavJSONValue;

struct HammerspaceData {
    // Metres, not scaled; w 1 once an offset is given.
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A unit quaternion x, y, z, w.
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    // Reads the block (null: the defaults). "offset" is three finite
    // numbers; "orientation" four, normalised; a zero-length orientation
    // gives the identity.
    static HammerspaceData Load(const TavJSONValue* block);
};
