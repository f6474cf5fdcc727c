#pragma once

// Stand-in for the online services' shop id until the shop service is built:
// it answers a settable text (empty by default). The change that builds it
// deletes this file. (The bucket comes from the
// services core, TavSvcs::GetBucket.)

namespace TavSvcsGameShop {
const char* GetCurrentShopId();
} // namespace TavSvcsGameShop

// The content version is the downloadable content service's own.
#include "TavSvcsDLC.h"
