/*
 * Reads world objects through one set of installed function pointers, giving a fixed fallback when
 * a reader or the object is missing.
 */
#include "WorldObjectView.h"

namespace {
WorldObjectView g_view;
} // namespace

void WorldObjectView::Install(const WorldObjectView& view)
{
    g_view = view;
}

const char* WorldObjectView::NameOf(const DynamicObject* object)
{
    const char* name = g_view.name && object ? g_view.name(object) : nullptr;
    // A reader may return null; callers still get a string.
    return name ? name : "";
}

void WorldObjectView::RootPositionOf(const DynamicObject* object, float out[4])
{
    // Written before the reader runs, so out is filled on every path.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (g_view.rootPosition && object)
        g_view.rootPosition(object, out);
}

bool WorldObjectView::HasBody(const DynamicObject* object)
{
    return g_view.hasBody && object && g_view.hasBody(object);
}
