#pragma once

// Stand-in for the online services' bucket and versions until those services
// are built: each answers a settable text (empty by default). The change that
// builds them deletes this file.

namespace TavSvcs {
const char* GetBucket();
} // namespace TavSvcs

namespace TavSvcsGameShop {
const char* GetCurrentShopId();
} // namespace TavSvcsGameShop

namespace TavSvcsGameMetadata {
const char* GetVersion();
} // namespace TavSvcsGameMetadata

namespace TavSvcsDLC {
const char* GetVersion();
} // namespace TavSvcsDLC
