#pragma once

// Stand-in for the online services' shop id and versions until those
// services are built: each answers a settable text (empty by default). The
// change that builds them deletes this file. (The bucket comes from the
// services core, TavSvcs::GetBucket.)

namespace TavSvcsGameShop {
const char* GetCurrentShopId();
} // namespace TavSvcsGameShop

namespace TavSvcsGameMetadata {
const char* GetVersion();
} // namespace TavSvcsGameMetadata

// The content version is the downloadable content service's own.
#include "TavSvcsDLC.h"
