#pragma once

// An object spec's "NAV_DATA": whether and how its objects take part in the
// path finder's navigation (a static one is part of the navigation mesh's
// input geometry, a movable one a temporary obstacle that follows it), and
// named shapes that carry a navigation area.

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavJSONValue;

struct NavData {
    // Shape types.
    static constexpr int32_t kCylinder = 1;
    static constexpr int32_t kBox = -1;
    // The areas a named shape may carry.
    static constexpr uint8_t kAreaErodeSmall = 10;
    static constexpr uint8_t kAreaErodeNone = 11;

    struct CustomArea {
        TavStringT name;
        uint8_t area = 0;
    };

    // True also when the object spec has no "NAV_DATA".
    bool useInNav = true;
    bool isStatic = false;
    int32_t shapeType = kBox;
    std::vector<CustomArea> customAreas;
    float radius = 0.0f;    // metres; cylinders only; 0 or less: from the bounds
    float offset[3] = {};   // metres, added to the bounds' centre

    // Reads the block (null: the defaults). "offset" is read only with
    // "shape_type", "radius" only for "cylinder". A "custom" entry whose
    // "area" is neither "erode_small" nor "erode_none" is left out with a
    // message on standard error.
    static void Load(const TavJSONValue* block, NavData& out);
    // The last custom entry of that name; null when none.
    const CustomArea* FindArea(const char* name) const;
};
