/*
 * Keeps one program-wide pointer to the services, which SetServices replaces and Get hands out
 * after checking it for null.
 */
#include "ShopScreenServices.h"

#include "TavAssert.h"

namespace {
ShopScreens::Services* g_services = nullptr;
} // namespace

void ShopScreens::SetServices(Services* services)
{
    g_services = services;
}

ShopScreens::Services& ShopScreens::Get()
{
    if (!g_services)
        TAV_FATAL("a shop screen asked the game before its services were installed");
    return *g_services;
}
