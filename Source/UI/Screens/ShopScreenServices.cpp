#include "ShopScreenServices.h"

namespace {
ShopScreens::Services g_services;
} // namespace

void ShopScreens::SetServices(const Services& services)
{
    g_services = services;
}

const ShopScreens::Services& ShopScreens::Get()
{
    return g_services;
}
