#include "TavSvcsPortalSwitches.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Switches = std::map<std::string, std::string>;

const char* LookUp(const char* name, void* context)
{
    const auto& switches = *static_cast<const Switches*>(context);
    const auto found = switches.find(name);
    return found == switches.end() ? nullptr : found->second.c_str();
}

TavSvcsSwitchValues Read(const Switches& switches)
{
    return TavSvcsPortalSwitches::Read(&LookUp, const_cast<Switches*>(&switches));
}

TEST(TavSvcsPortalSwitches, ReadsIntegersAsTheRepliesWriteThem)
{
    const struct {
        const char* text;
        int32_t value;
        bool digits;
    } cases[] = {
        {" -12", -12, true},      {"7x", 7, true},       {"+5", 5, true},     {"\t\n42 ", 42, true},
        {"x7", 0, false},         {"", 0, false},        {"-", 0, false},     {" + 3", 0, false},
        {"99999999999", 2147483647, true}, {"-99999999999", -2147483647 - 1, true},
        {"0", 0, true},           {"007", 7, true},
    };
    for (const auto& c : cases) {
        bool digits = !c.digits;
        EXPECT_EQ(TavSvcsPortalSwitches::ReadInteger(c.text, &digits), c.value) << '"' << c.text << '"';
        EXPECT_EQ(digits, c.digits) << '"' << c.text << '"';
    }
    EXPECT_EQ(TavSvcsPortalSwitches::ReadInteger(nullptr), 0);
}

TEST(TavSvcsPortalSwitches, MissingSwitchesLeaveSettingsAlone)
{
    const TavSvcsSwitchValues values = Read({});
    EXPECT_FALSE(values.portalRefreshSeconds);
    EXPECT_FALSE(values.metricsStorageLimits);
    EXPECT_FALSE(values.dlcBundleCheckSeconds);
    EXPECT_FALSE(values.profileChangesetPolling);
    EXPECT_FALSE(values.leaderboardCacheSeconds);
}

TEST(TavSvcsPortalSwitches, ConversionsAndTheAllOrNothingStorageLimits)
{
    Switches switches = {
        {"TAVLeaderboardCacheTime", "5"},       {"TAVProfileChangesetPolling", "abc"},
        {"TAVProfileChangesetFrequency", "45"}, {"TAVMetricsNumStorageFiles", "10"},
        {"TAVMetricsStorageFileSize", "2000"},  {"TAVMetricsMaxMemoryUsage", "3000"},
    };
    TavSvcsSwitchValues values = Read(switches);
    EXPECT_EQ(values.leaderboardCacheSeconds, 300);
    EXPECT_EQ(values.profileChangesetPolling, false) << "a text that is not a number turns polling off";
    EXPECT_EQ(values.profileChangesetSeconds, 45.0f);
    EXPECT_FALSE(values.metricsStorageLimits) << "three of the four storage switches change nothing";

    switches["TAVMetricsInitialStorageFileSize"] = "1000";
    values = Read(switches);
    ASSERT_TRUE(values.metricsStorageLimits);
    EXPECT_EQ(values.metricsStorageLimits->maxMemoryUsage, 3000);
    EXPECT_EQ(values.metricsStorageLimits->storageFileSize, 2000);
    EXPECT_EQ(values.metricsStorageLimits->numStorageFiles, 10);
    EXPECT_EQ(values.metricsStorageLimits->initialStorageFileSize, 1000);

    switches["TAVLeaderboardCacheTime"] = "99999999";
    EXPECT_EQ(Read(switches).leaderboardCacheSeconds, 2147483647) << "clamped, never wrapped";
}

TEST(TavSvcsPortalSwitches, PeriodsNeverFallBelowAMinute)
{
    const struct {
        const char* text;
        int32_t seconds;
    } cases[] = {{"0", 60}, {"-5", 60}, {"abc", 60}, {"", 60}, {"59", 60}, {"60", 60}, {"61", 61}, {"3600", 3600}};
    for (const auto& c : cases) {
        const TavSvcsSwitchValues values =
            Read({{"TAVPortalRefreshTime", c.text}, {"TAVDLCBundleCheckFrequency", c.text}});
        EXPECT_EQ(values.portalRefreshSeconds, c.seconds) << '"' << c.text << '"';
        EXPECT_EQ(values.dlcBundleCheckSeconds, c.seconds) << '"' << c.text << '"';
    }
}

} // namespace
