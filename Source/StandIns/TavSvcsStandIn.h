#pragma once

// Stand-in for the online services' shop id and the content version until those
// services are built: each answers a settable text (empty by default). The
// change that builds them deletes this file. (The bucket comes from the
// services core, TavSvcs::GetBucket.)

namespace TavSvcsGameShop {
const char* GetCurrentShopId();
} // namespace TavSvcsGameShop

namespace TavSvcsDLC {
const char* GetVersion();
} // namespace TavSvcsDLC
