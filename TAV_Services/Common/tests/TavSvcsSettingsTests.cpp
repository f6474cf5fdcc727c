/*
 * Turns settings texts into TavSvcsSettings objects and checks which URLs the result then admits.
 * Text cases go through ParseText, which hands Parse a pointer and a length; the case about mode
 * bits goes through Load with a real file in a temporary folder. Tables pair an input with its
 * expected status, and each row of a refusal table gets a settings object of its own, so no row
 * sees what another left behind. A refused text must leave the caller's object as it was.
 */
#include "TavSvcsSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TavSvcsSettingsFile::Status;

// The crash logger's host is also listed in allowedHosts. The refusal table below has a logger
// whose host is neither the portal's nor listed, and that one ends in kBadURL.
const std::string kGood = R"({"portal":"https://portal.example:8443/quillo/portal.php","servicesKey":"sk",)"
                          R"("storageKey":"st","allowedHosts":["CDN.example","logs.example"],)"
                          R"("caFile":"/etc/tumbo/ca.pem","crashLogger":"https://logs.example/crash"})";

Status ParseText(const std::string& text, TavSvcsSettings& out)
{
    return TavSvcsSettingsFile::Parse(text.data(), text.size(), out);
}

TEST(TavSvcsSettings, ReadsEveryMember)
{
    TavSvcsSettings settings;
    ASSERT_EQ(ParseText(kGood, settings), TavSvcsSettingsFile::kLoaded);
    EXPECT_EQ(settings.portalURL, "https://portal.example:8443/quillo/portal.php");
    EXPECT_EQ(settings.servicesKey, "sk");
    EXPECT_EQ(settings.storageKey, "st");
    ASSERT_EQ(settings.allowedHosts.size(), 2u);
    EXPECT_EQ(settings.allowedHosts[0], "CDN.example");
    EXPECT_EQ(settings.caFile, "/etc/tumbo/ca.pem");
    EXPECT_EQ(settings.crashLoggerURL, "https://logs.example/crash");

    TavSvcsSettings minimal;
    ASSERT_EQ(ParseText(R"({"portal":"http://127.0.0.1:5000/quillo/portal.php","servicesKey":"k"})", minimal),
              TavSvcsSettingsFile::kLoaded);
    EXPECT_TRUE(minimal.storageKey.empty());
    EXPECT_TRUE(minimal.crashLoggerURL.empty());
}

TEST(TavSvcsSettings, RefusedFilesChangeNothing)
{
    // The status tells how far a text got: kNotJSON when the whole is not an object, kBadMember
    // when a member is missing, empty or of the wrong type, and kBadURL when the types fit but an
    // address is not acceptable.
    const struct {
        const char* what;
        std::string text;
        Status status;
    } cases[] = {
        {"not JSON", "{\"portal\":", TavSvcsSettingsFile::kNotJSON},
        {"an array", "[]", TavSvcsSettingsFile::kNotJSON},
        {"no portal", R"({"servicesKey":"k"})", TavSvcsSettingsFile::kBadMember},
        {"no services key", R"({"portal":"https://p.example/"})", TavSvcsSettingsFile::kBadMember},
        {"an empty services key", R"({"portal":"https://p.example/","servicesKey":""})",
         TavSvcsSettingsFile::kBadMember},
        {"a number as key", R"({"portal":"https://p.example/","servicesKey":7})", TavSvcsSettingsFile::kBadMember},
        {"hosts not an array", R"({"portal":"https://p.example/","servicesKey":"k","allowedHosts":"a"})",
         TavSvcsSettingsFile::kBadMember},
        {"a host not a string", R"({"portal":"https://p.example/","servicesKey":"k","allowedHosts":[1]})",
         TavSvcsSettingsFile::kBadMember},
        {"a plain http portal", R"({"portal":"http://p.example/","servicesKey":"k"})", TavSvcsSettingsFile::kBadURL},
        {"a portal without a scheme", R"({"portal":"p.example/","servicesKey":"k"})", TavSvcsSettingsFile::kBadURL},
        {"a crash logger on another host",
         R"({"portal":"https://p.example/","servicesKey":"k","crashLogger":"https://evil.example/"})",
         TavSvcsSettingsFile::kBadURL},
    };
    for (const auto& c : cases) {
        TavSvcsSettings settings;
        // A marker for partial writes: had Parse stored members while still checking, the "k" of a
        // row such as the plain http portal would replace "kept".
        settings.servicesKey = "kept";
        EXPECT_EQ(ParseText(c.text, settings), c.status) << c.what;
        EXPECT_EQ(settings.servicesKey, "kept") << c.what;
    }
}

TEST(TavSvcsSettings, TheSecurityFrame)
{
    TavSvcsSettings settings;
    ASSERT_EQ(ParseText(kGood, settings), TavSvcsSettingsFile::kLoaded);
    // The host has to match as a whole. cdn.example.evil.example only begins with a listed host,
    // and the query case only mentions one. Anything with user information before an @ is refused,
    // even when cdn.example follows it. Ports are not compared: port 9 passes although the portal
    // uses 8443.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://portal.example/game", true},
        {"HTTPS://Portal.Example:9/x", true},
        {"https://cdn.example/file.bin", true},
        {"http://cdn.example/file.bin", false},
        {"https://cdn.example.evil.example/", false},
        {"https://evil.example/?https://cdn.example/", false},
        {"https://cdn.example@evil.example/", false},
        {"https://user@cdn.example/", false},
        {"https://evil.example\\@cdn.example/", false},
        {"ftp://cdn.example/", false},
        {"", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavSvcsSettingsFile::IsURLAllowed(settings, c.url), c.allowed) << c.url;

    TavSvcsSettings loopback;
    ASSERT_EQ(ParseText(R"({"portal":"http://127.0.0.1:5000/p","servicesKey":"k","allowedHosts":["localhost"]})",
                        loopback),
              TavSvcsSettingsFile::kLoaded);
    // The port differs from the portal's 5000 and the URL still passes.
    EXPECT_TRUE(TavSvcsSettingsFile::IsURLAllowed(loopback, "http://127.0.0.1:6000/game"));
    // Listed in allowedHosts, and as a loopback name it may use plain http.
    EXPECT_TRUE(TavSvcsSettingsFile::IsURLAllowed(loopback, "http://localhost/x"));
    EXPECT_FALSE(TavSvcsSettingsFile::IsURLAllowed(loopback, "http://10.0.0.1/x"));
}

TEST(TavSvcsSettings, AFileOthersMayReadIsRefused)
{
    tavtest::TempDir folder;
    const std::filesystem::path path = folder.Path() / "online.json";
    {
        // The enclosing block closes the stream, so the text has reached the file before Load
        // reads it.
        std::ofstream out(path);
        out << kGood;
    }
    // Any permission bit for the group or for others is enough to refuse: 0640 lets only the group
    // read, and 0602 lets others write but not read.
    const struct {
        mode_t mode;
        Status status;
    } cases[] = {
        {0600, TavSvcsSettingsFile::kLoaded},     {0400, TavSvcsSettingsFile::kLoaded},
        {0644, TavSvcsSettingsFile::kOpenToOthers}, {0640, TavSvcsSettingsFile::kOpenToOthers},
        {0602, TavSvcsSettingsFile::kOpenToOthers},
    };
    for (const auto& c : cases) {
        // The mode is set by chmod on the finished file because the process's umask would alter
        // one given at creation.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        TavSvcsSettings settings;
        EXPECT_EQ(TavSvcsSettingsFile::Load(path.c_str(), settings), c.status) << std::oct << c.mode;
        // kGood carries the key "sk", so an empty key here means that nothing was loaded.
        EXPECT_EQ(settings.servicesKey.empty(), c.status != TavSvcsSettingsFile::kLoaded);
    }
    TavSvcsSettings settings;
    EXPECT_EQ(TavSvcsSettingsFile::Load((folder.Path() / "none.json").c_str(), settings),
              TavSvcsSettingsFile::kMissing);
    // A folder does exist, so the answer is kUnreadable and not kMissing.
    EXPECT_EQ(TavSvcsSettingsFile::Load(folder.Path().c_str(), settings), TavSvcsSettingsFile::kUnreadable);
}

TEST(TavSvcsSettings, ContentKeyAndSalts)
{
    TavSvcsSettings settings;
    ASSERT_EQ(ParseText(R"({"portal":"https://h/p","servicesKey":"k","contentKey":"ab",)"
                        R"("contentSalts":{"1":"s1","2":"s2"}})",
                        settings),
              TavSvcsSettingsFile::kLoaded);
    EXPECT_EQ(settings.contentKey, "ab");
    ASSERT_EQ(settings.contentSalts.size(), 2u);
    // Salts are kept as pairs in a list, in the order of the text, so index 1 holds the member
    // named "2".
    EXPECT_EQ(settings.contentSalts[1], (std::pair<std::string, std::string>{"2", "s2"}));
    // Salts that are not texts, or not an object, refuse the file.
    for (const char* bad : {R"("contentSalts":{"1":5})", R"("contentSalts":["s1"])", R"("contentKey":7)"}) {
        TavSvcsSettings kept;
        kept.servicesKey = "unchanged";
        // The start is valid by itself and the added brace closes the object, which leaves the
        // fragment as the only reason for a refusal.
        EXPECT_EQ(ParseText(std::string(R"({"portal":"https://h/p","servicesKey":"k",)") + bad + "}", kept),
                  TavSvcsSettingsFile::kBadMember)
            << bad;
        EXPECT_EQ(kept.servicesKey, "unchanged");
    }
}

} // namespace
