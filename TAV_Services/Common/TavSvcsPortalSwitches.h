#pragma once

// The portal reply's "switches": texts holding integers that tune the
// services. Reading them is kept apart from applying them so that every rule
// (number reading, minimums, unit conversions, the all-or-nothing storage
// limits) is decided in one place.

#include <cstdint>
#include <optional>

// The switches of one reply; a switch the reply lacks is empty and leaves
// its setting as it was.
struct TavSvcsSwitchValues {
    // Seconds between portal refreshes and between content bundle checks:
    // never below 60, and a text without digits counts as 60, so a bad value
    // can never make the client ask every frame.
    static constexpr int32_t kMinimumPeriodSeconds = 60;

    std::optional<int32_t> portalRefreshSeconds;        // "TAVPortalRefreshTime"
    std::optional<int32_t> metricsBackgroundTimeout;    // "TAVMetricsBackgroundTimeout"
    // The four storage switches, only when all four are present.
    struct StorageLimits {
        int32_t maxMemoryUsage = 0;         // "TAVMetricsMaxMemoryUsage"
        int32_t storageFileSize = 0;        // "TAVMetricsStorageFileSize"
        int32_t numStorageFiles = 0;        // "TAVMetricsNumStorageFiles"
        int32_t initialStorageFileSize = 0; // "TAVMetricsInitialStorageFileSize"
    };
    std::optional<StorageLimits> metricsStorageLimits;
    std::optional<int32_t> metricsHTTPTimeout;          // "TAVMetricsHTTPTimeout"
    std::optional<int32_t> dlcBundleCheckSeconds;       // "TAVDLCBundleCheckFrequency"
    std::optional<int32_t> profileListLimit;            // "TAVProfileListLimit"
    std::optional<int32_t> profileSyncBackoffSeconds;   // "TAVProfileSyncBackoffTime"
    std::optional<bool> profileChangesetPolling;        // "TAVProfileChangesetPolling": not 0
    std::optional<float> profileChangesetSeconds;       // "TAVProfileChangesetFrequency"
    std::optional<int32_t> shopUpdateCheckSeconds;      // "TAVShopUpdateCheckFrequency"
    std::optional<int32_t> leaderboardCacheSeconds;     // "TAVLeaderboardCacheTime", minutes x 60
};

namespace TavSvcsPortalSwitches {

// Reads a switch text as a decimal integer: leading white space skipped, an
// optional sign, then digits up to the first other character (" -12" is -12,
// "7x" is 7). No digits (or null) give 0 with *outHadDigits false. Values
// beyond the 32-bit range are clamped to it.
int32_t ReadInteger(const char* text, bool* outHadDigits = nullptr);

// Looks a switch up by name; null when the reply lacks it.
using Lookup = const char* (*)(const char* name, void* context);
TavSvcsSwitchValues Read(Lookup lookup, void* context);

} // namespace TavSvcsPortalSwitches
