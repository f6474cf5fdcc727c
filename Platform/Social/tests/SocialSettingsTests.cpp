/*
 * Checks which addresses the social settings let through and which settings texts and files are
 * taken. The first test fills a Settings value by hand, the second feeds JSON text to
 * ParseSettings, and the third goes through LoadSettings with real files in a temporary directory.
 * The last two also check that refused input leaves the earlier settings in place.
 */
#include "SocialSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace social = platform::social;

namespace {

TEST(SocialSettingsTest, AddressesInsideTheFrame)
{
    social::Settings settings;
    settings.graphURL = "https://graph.example.com";
    settings.pictureURL = "https://pics.example.com:8443";
    settings.twitterURL = "http://127.0.0.1:4000";
    // An address must match one of the three settings in scheme, host and port. The host ignores
    // case, and port 443 equals no port for https. A host that merely begins with the right name
    // is refused, and so is one with a user part or a backslash before it.
    const std::pair<const char*, bool> cases[] = {
        {"https://graph.example.com/me", true},
        {"https://GRAPH.example.com/me?x=1", true},
        {"https://graph.example.com:443/me", true},
        {"http://graph.example.com/me", false},
        {"https://graph.example.com:444/me", false},
        {"https://pics.example.com:8443/1/picture", true},
        {"https://pics.example.com/1/picture", false},
        {"http://127.0.0.1:4000/1.1/friendships/lookup.json", true},
        {"http://127.0.0.1:4001/", false},
        {"https://graph.example.com.evil.com/me", false},
        {"https://user@graph.example.com/me", false},
        {"https://evil.com\\@graph.example.com/", false},
        {"ftp://graph.example.com/", false},
        {"/me", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(social::IsURLAllowed(settings, url), allowed) << url;
}

TEST(SocialSettingsTest, ParseTheSocialMembers)
{
    social::Settings settings;
    std::string error;
    ASSERT_TRUE(social::ParseSettings(
        R"({"portal":"https://p/x","caFile":"/ca.pem","social":{"graph":"https://g","pictures":"https://p",
            "twitter":"http://localhost:9","user":"Ann","twitterAccount":"ann","twitterToken":"t","answer":"accept"}})",
        settings, &error))
        << error;
    EXPECT_EQ(settings.graphURL, "https://g");
    EXPECT_EQ(settings.pictureURL, "https://p");
    EXPECT_EQ(settings.twitterURL, "http://localhost:9");
    EXPECT_EQ(settings.caFile, "/ca.pem");
    EXPECT_EQ(settings.userName, "Ann");
    EXPECT_EQ(settings.twitterAccount, "ann");
    EXPECT_EQ(settings.answer, social::Answer::Accept);

    // A file without "social" is offline.
    social::Settings offline = settings;
    // `offline` starts as a copy with its addresses filled in, so finding them empty shows that
    // the parse cleared them.
    ASSERT_TRUE(social::ParseSettings(R"({"portal":"https://p/x"})", offline, &error));
    EXPECT_TRUE(offline.graphURL.empty());
    EXPECT_TRUE(offline.twitterURL.empty());

    const char* refused[] = {
        "[]",
        "{",
        R"({"social":[]})",
        R"({"social":{"graph":5}})",
        R"({"social":{"graph":"http://graph.example.com"}})",
        R"({"social":{"twitter":"ftp://x"}})",
        R"({"social":{"answer":"maybe"}})",
        R"({"caFile":1})",
    };
    for (const char* text : refused) {
        // A fresh copy for each text, so that one refusal cannot affect the next check.
        social::Settings kept = settings;
        EXPECT_FALSE(social::ParseSettings(text, kept, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kept.graphURL, settings.graphURL) << text;
    }
}

TEST(SocialSettingsTest, AFileOthersMayReadIsRefused)
{
    tavtest::TempDir temp;
    const std::string path = temp.Str() + "/online.json";
    std::ofstream(path) << R"({"social":{"graph":"https://g"}})";
    social::Settings settings;
    std::string error;
    // The mode is set explicitly, because the mode of a new file depends on the umask.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(social::LoadSettings(path, settings, &error));
    EXPECT_TRUE(settings.graphURL.empty());
    chmod(path.c_str(), 0600);
    EXPECT_TRUE(social::LoadSettings(path, settings, &error)) << error;
    EXPECT_EQ(settings.graphURL, "https://g");
    EXPECT_FALSE(social::LoadSettings(temp.Str() + "/missing.json", settings, &error));
    // What would be read without end is refused at once, leaving the
    // settings as they were: a device, and a file beyond the limit.
    EXPECT_FALSE(social::LoadSettings("/dev/zero", settings, &error));
    const std::string large = temp.Str() + "/large.json";
    {
        // The inner block closes the stream, so the file has its full size when LoadSettings looks
        // at it.
        std::ofstream out(large, std::ios::binary);
        // The padding alone is as long as the limit; the 22 bytes of JSON around it push the file
        // over.
        out << "{\"social\":{},\"pad\":\"" << std::string(social::kMaxSettingsFileBytes, 'x') << "\"}";
    }
    chmod(large.c_str(), 0600);
    EXPECT_FALSE(social::LoadSettings(large, settings, &error));
    EXPECT_NE(error.find("regular file of at most 1 MB"), std::string::npos) << error;
    EXPECT_EQ(settings.graphURL, "https://g");
}

} // namespace
