/*
 * Turns the texts supplied by a lookup callback into typed, range-checked settings. Read asks for
 * each switch by name through one of two helpers, and both parse with ReadInteger, which clamps
 * oversized numbers and can tell its caller whether it saw a digit. Nothing is kept between calls.
 * A null from the lookup stays an empty optional, so an absent switch remains distinct from one
 * that reads as 0.
 */
#include "TavSvcsPortalSwitches.h"

#include <limits>

namespace {

// Applies no minimum, and a present text without digits gives 0, not empty: "abc" yields 0, a null
// lookup yields nullopt.
std::optional<int32_t> Get(TavSvcsPortalSwitches::Lookup lookup, void* context, const char* name)
{
    const char* text = lookup(name, context);
    if (!text)
        return std::nullopt;
    return TavSvcsPortalSwitches::ReadInteger(text);
}

// A period that must not fall below the minimum: no digits counts as the
// minimum too.
std::optional<int32_t> GetPeriod(TavSvcsPortalSwitches::Lookup lookup, void* context, const char* name)
{
    const char* text = lookup(name, context);
    if (!text)
        return std::nullopt;
    bool hadDigits = false;
    const int32_t value = TavSvcsPortalSwitches::ReadInteger(text, &hadDigits);
    // "45", "-5" and "abc" all come out as 60, while "90" stays 90.
    if (!hadDigits || value < TavSvcsSwitchValues::kMinimumPeriodSeconds)
        return TavSvcsSwitchValues::kMinimumPeriodSeconds;
    return value;
}

} // namespace

namespace TavSvcsPortalSwitches {

int32_t ReadInteger(const char* text, bool* outHadDigits)
{
    if (outHadDigits)
        *outHadDigits = false;
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    bool digits = false;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        // Growth stops once value reaches 2^31, so it stays below 2.2e10 and the 64-bit product
        // cannot overflow however long the text is. Later digits are still consumed, and the
        // clamps below settle the result.
        if (value < kLimit)
            value = value * 10 + (*p - '0');
    }
    if (outHadDigits)
        *outHadDigits = digits;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

TavSvcsSwitchValues Read(Lookup lookup, void* context)
{
    TavSvcsSwitchValues values;
    values.portalRefreshSeconds = GetPeriod(lookup, context, "TAVPortalRefreshTime");
    values.metricsBackgroundTimeout = Get(lookup, context, "TAVMetricsBackgroundTimeout");
    const auto files = Get(lookup, context, "TAVMetricsNumStorageFiles");
    const auto fileSize = Get(lookup, context, "TAVMetricsStorageFileSize");
    const auto memory = Get(lookup, context, "TAVMetricsMaxMemoryUsage");
    const auto initial = Get(lookup, context, "TAVMetricsInitialStorageFileSize");
    // The initializer is positional and follows the member order of StorageLimits, not the order
    // of the lookups above. All four are int32_t, so a swapped pair would still compile.
    if (files && fileSize && memory && initial)
        values.metricsStorageLimits = TavSvcsSwitchValues::StorageLimits{*memory, *fileSize, *files, *initial};
    values.metricsHTTPTimeout = Get(lookup, context, "TAVMetricsHTTPTimeout");
    values.dlcBundleCheckSeconds = GetPeriod(lookup, context, "TAVDLCBundleCheckFrequency");
    values.profileListLimit = Get(lookup, context, "TAVProfileListLimit");
    values.profileSyncBackoffSeconds = Get(lookup, context, "TAVProfileSyncBackoffTime");
    if (const auto polling = Get(lookup, context, "TAVProfileChangesetPolling"))
        values.profileChangesetPolling = *polling != 0;
    if (const auto frequency = Get(lookup, context, "TAVProfileChangesetFrequency"))
        values.profileChangesetSeconds = static_cast<float>(*frequency);
    values.shopUpdateCheckSeconds = Get(lookup, context, "TAVShopUpdateCheckFrequency");
    if (const auto minutes = Get(lookup, context, "TAVLeaderboardCacheTime")) {
        // Widened before multiplying because the minutes may be as large as an int32_t allows:
        // 35791395 minutes is 2147483700 seconds, just past the limit, and is clamped to
        // 2147483647.
        const int64_t seconds = int64_t(*minutes) * 60;
        values.leaderboardCacheSeconds = static_cast<int32_t>(
            seconds > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
            : seconds < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                            : seconds);
    }
    return values;
}

} // namespace TavSvcsPortalSwitches
