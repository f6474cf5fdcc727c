// How the kit's names become paths: the ".gfx"/".swf" choice, joins, file
// URLs, the fatal stop for a missing file, and refusals of long paths and of
// paths outside the UI folders.

#include "TavScaleformURLBuilder.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using platform::flashui::UrlLocation;

class ScaleformURLBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bundle = (m_dir.Path() / "bundle").string() + "/";
        m_cache = (m_dir.Path() / "cache").string() + "/";
        std::filesystem::create_directories(m_dir.Path() / "bundle/Media/UI");
        std::filesystem::create_directories(m_dir.Path() / "cache");
        TavFile::SetResourceDirectory(m_bundle.c_str());
        TavFile::SetCacheDirectory(m_cache.c_str());
        TavFile::SetDocumentsDirectory(m_cache.c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        for (const char* name : {"Media/UI/a.gfx", "Media/UI/a.swf", "Media/UI/b.swf", "Media/UI/c.swf",
                                 "Media/UI/icon.png"})
            Touch(m_bundle + name);
        Touch(m_cache + "update.gfx");
        Touch(m_dir.Str() + "/outside.gfx");
    }
    void TearDown() override { TavFile::ShutdownFileSystem(); }
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    // The built path, or "refused".
    std::string Build(const std::string& name, const std::string& parent = "Media/UI/")
    {
        std::string out;
        return m_builder.BuildURL(UrlLocation{name, parent}, &out) ? out : "refused";
    }

    tavtest::TempDir m_dir;
    std::string m_bundle, m_cache;
    TavScaleformURLBuilder m_builder;
};

TEST_F(ScaleformURLBuilderTest, ChoosesBetweenGfxAndSwf)
{
    struct Case {
        const char* name;
        const char* parent;
        const char* expected;
    };
    const Case cases[] = {
        {"a.swf", "Media/UI/", "Media/UI/a.gfx"},     // the .gfx of the same name wins
        {"b.swf", "Media/UI/", "Media/UI/b.swf"},     // no .gfx: the .swf itself
        {"c.gfx", "Media/UI/", "Media/UI/c.swf"},     // a missing .gfx falls back
        {"a.gfx", "Media/UI/", "Media/UI/a.gfx"},
        {"icon.png", "Media/UI/", "Media/UI/icon.png"},  // other names unchanged
        {"Media/UI/a.swf", "", "Media/UI/a.gfx"},     // no parent: the name alone
        {"sub/../a.swf", "Media/UI/", "Media/UI/a.gfx"},  // normalised inside the folder
        {"file:///Media/UI/b.swf", "Other/", "Media/UI/b.swf"},  // all up to ":///" dropped
        {"anything:///Media/UI/icon.png", "Other/", "Media/UI/icon.png"},
        {"%61.swf", "Media/UI/", "Media/UI/a.gfx"},   // URL-decoded
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.name, c.parent), c.expected) << c.name;
    // An absolute name ignores the parent; the bundle and update folders are
    // both allowed.
    EXPECT_EQ(Build(m_bundle + "Media/UI/b.swf", "Other/"), m_bundle + "Media/UI/b.swf");
    EXPECT_EQ(Build(m_cache + "update.gfx", "Other/"), m_cache + "update.gfx");
}

TEST_F(ScaleformURLBuilderTest, RefusesPathsOutsideTheUIFolders)
{
    const std::string outside = m_dir.Str() + "/outside.gfx";
    const std::string refused[] = {
        outside,                              // an absolute path elsewhere (it exists)
        m_bundle + "../outside.gfx",          // climbs out of the bundle
        "../outside.gfx",
        "../../outside.gfx",
        "Media/../../outside.gfx",
        "%2E%2E/outside.gfx",                 // the same, URL-encoded
        "DOCUMENTS:update.gfx",               // other engine folders
        "CACHE:update.gfx",
    };
    for (const std::string& name : refused)
        EXPECT_EQ(Build(name, ""), "refused") << name;
    // Parent and name together may not climb out either.
    EXPECT_EQ(Build("../../../outside.gfx"), "refused");
}

TEST_F(ScaleformURLBuilderTest, RefusesPathsThatDoNotFitInsteadOfCuttingThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1024 bytes with the parent: refused before anything is looked up (a
    // shortened name would have opened Media/UI/a.gfx).
    const std::string parent = "Media/UI/";
    const std::string name = std::string(1024 - parent.size() - 4, 'a') + ".gfx";
    ASSERT_EQ((parent + name).size(), 1024u);
    EXPECT_EQ(Build(name.substr(0, name.size() - 4) + "/../a.gfx"), "refused");
    EXPECT_EQ(Build(name), "refused");
    // 1023 bytes fit: looked up, missing, so the fatal stop.
    const std::string fits = name.substr(1);
    EXPECT_DEATH(Build(fits), "UI file not found: Media/UI/aaaa");
}

TEST_F(ScaleformURLBuilderTest, AFileThatIsMissingIsAFatalStopNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Build("none.swf"), "UI file not found: Media/UI/none.swf");
    EXPECT_DEATH(Build("none.gfx"), "UI file not found: Media/UI/none.gfx");
    EXPECT_DEATH(Build("none.png"), "UI file not found: Media/UI/none.png");
}

}  // namespace
