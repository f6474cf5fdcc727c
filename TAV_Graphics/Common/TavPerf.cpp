#include "TavPerf.h"

namespace {
uint8_t g_initialised = 0;
uint32_t g_classMask = 0;
} // namespace

void TavPerf::Initialise()
{
    // The benchmark's four test settings and its cached result come with the
    // graphics device; until then there is no result and the mask stays 0.
    g_initialised = 1;
}

uint8_t TavPerf::IsInitialised()
{
    return g_initialised;
}

uint32_t TavPerf::GetDeviceClassMask()
{
    return g_classMask;
}

void TavPerf::SetDeviceClassMask(uint32_t mask)
{
    g_classMask = mask;
}

void TavPerf::Reset()
{
    g_initialised = 0;
    g_classMask = 0;
}
