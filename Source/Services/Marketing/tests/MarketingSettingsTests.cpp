/*
 * Checks how settings text becomes MarketingSettings fields: a full document fills them, a member
 * of the wrong type or content leaves its field empty while the parse still succeeds, and
 * incomplete or non-JSON text makes the parse fail with the output untouched.
 */
#include "MarketingSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool Parse(const std::string& text, MarketingSettings& out)
{
    return MarketingSettingsFile::Parse(text.data(), text.size(), out);
}

TEST(MarketingSettings, TheKeysComeFromTheSettingsText)
{
    MarketingSettings settings;
    ASSERT_TRUE(Parse(R"({"portal":"https://h/p","servicesKey":"s","analyticsKey":"ABCDEFGHIJ0123456789",
        "attributionKey":"quorvane","attributionSecret":"s3cr3tXY","shareSocialProfile":true,
        "ads":{"interstitialAppId":"app","videoAppId":"vid","videoRewardKey":"rew","videoZoneId":"zone"}})",
                      settings));
    EXPECT_EQ(settings.analyticsKey, "ABCDEFGHIJ0123456789");
    EXPECT_EQ(settings.attributionKey, "quorvane");
    EXPECT_EQ(settings.attributionSecret, "s3cr3tXY");
    EXPECT_TRUE(settings.shareSocialProfile);
    EXPECT_EQ(settings.interstitialAppId, "app");
    EXPECT_EQ(settings.videoZoneId, "zone");
    // The text has no member for this field, which is no failure: it stays empty.
    EXPECT_EQ(settings.contentToken, "");
}

TEST(MarketingSettings, BadMembersStayEmptyAndBadTextChangesNothing)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"a number", R"({"analyticsKey":12})"},
        {"a control character", "{\"analyticsKey\":\"AB\\u0001CD\"}"},
        {"too long", "{\"analyticsKey\":\"" + std::string(300, 'A') + "\"}"},
        {"consent as text", R"({"shareSocialProfile":"yes"})"},
        {"ads not an object", R"({"ads":["videoAppId"]})"},
    };
    for (const Case& c : cases) {
        MarketingSettings settings;
        // Each of these texts is valid JSON, so the result is true and only the field itself shows
        // that the member was refused.
        ASSERT_TRUE(Parse(c.text, settings)) << c.name;
        EXPECT_EQ(settings.analyticsKey, "") << c.name;
        EXPECT_FALSE(settings.shareSocialProfile) << c.name;
        EXPECT_EQ(settings.videoAppId, "") << c.name;
    }
    MarketingSettings kept;
    // Starting from a non-empty value lets the last check tell an untouched output from a cleared
    // one.
    kept.analyticsKey = "KEEP";
    for (const char* bad : {"", "{", "not json", "{\"analyticsKey\":"})
        EXPECT_FALSE(Parse(bad, kept)) << bad;
    EXPECT_EQ(kept.analyticsKey, "KEEP");
}

} // namespace
