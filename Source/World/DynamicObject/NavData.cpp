/*
 * Turns an object spec's "NAV_DATA" block into a NavData record and looks up its named areas. Load
 * writes defaults first and then overlays what the block supplies, so FindArea works on the result
 * whether or not there was a block.
 */
#include "DynamicObject/NavData.h"

#include "JsonHelpers.h"

#include "TavJSON.h"

#include <cstdio>
#include <cstring>

void NavData::Load(const TavJSONValue* block, NavData& out)
{
    // The reset comes before the null test, so a reused record keeps no custom areas from an
    // earlier load.
    out = NavData{};
    if (!block)
        return;
    JsonHelpers::GetBool(block, "use_in_nav", &out.useInNav);
    JsonHelpers::GetBool(block, "static", &out.isStatic);
    TavStringT shape;
    if (JsonHelpers::GetString(block, "shape_type", &shape)) {
        JsonHelpers::GetVector3(block, "offset", out.offset);
        if (std::strcmp(shape.CStr(), "cylinder") == 0) {
            out.shapeType = kCylinder;
            JsonHelpers::GetFloat(block, "radius", &out.radius);
        }
    }
    const TavJSONValue* custom = nullptr;
    if (!JsonHelpers::GetArray(block, "custom", &custom))
        return;
    for (size_t i = 0; i < custom->count; ++i) {
        CustomArea entry;
        TavStringT area;
        JsonHelpers::GetString(custom->values[i], "name", &entry.name);
        JsonHelpers::GetString(custom->values[i], "area", &area);
        if (std::strcmp(area.CStr(), "erode_small") == 0) {
            entry.area = kAreaErodeSmall;
        } else if (std::strcmp(area.CStr(), "erode_none") == 0) {
            entry.area = kAreaErodeNone;
        } else {
            // An unknown area would reach the navigation mesh as an area id
            // nothing gives flags to: the shape keeps the plain area instead.
            std::fprintf(stderr, "NAV_DATA: custom shape \"%s\" has unknown area \"%s\"; left out\n",
                         entry.name.CStr(), area.CStr());
            continue;
        }
        out.customAreas.push_back(std::move(entry));
    }
}

// The walk does not stop at a match, so with two entries named "door" the second is returned. The
// pointer refers into customAreas and is invalid once that vector changes or the record goes.
const NavData::CustomArea* NavData::FindArea(const char* name) const
{
    const CustomArea* found = nullptr;
    for (const CustomArea& entry : customAreas)
        if (name && std::strcmp(entry.name.CStr(), name) == 0)
            found = &entry;
    return found;
}
