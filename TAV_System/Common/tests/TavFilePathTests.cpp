/*
 * Checks how path names become disk paths: prefixes choose a folder, separators and dots are
 * tidied, and names that would leave their folder are refused. The folders and the extension
 * alternatives are static state of TavFile, so they must be set before a path is resolved and
 * reset between tests. The rest covers the helpers beside it: bounded copies, wildcard matching,
 * rounding and sorting.
 */
#include "TavFile.h"
#include "TavPathUtils.h"
#include "TavStringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Sets the same folders before each test and clears the extension alternatives both before and
// after, so registrations do not reach another test. The documents folder is given with a closing
// slash and the others without, to cover both forms.
class TavFilePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory("/bundle/res");
        TavFile::SetCacheDirectory("/var/c");
        TavFile::SetDocumentsDirectory("/home/u/docs/");
        TavFile::ClearFileExtensionSearch();
    }
    void TearDown() override { TavFile::ClearFileExtensionSearch(); }

    // Turns a null result into a visible marker, so refused and resolved paths can share one table
    // of expected strings.
    static std::string Resolve(const char* path)
    {
        char out[TavFile::kPathCapacity];
        const char* result = TavFile::ResolvePath(out, sizeof(out), path);
        return result ? std::string(result) : std::string("<refused>");
    }
};

TEST_F(TavFilePathTest, ResolvesPrefixesSeparatorsAndAbsoluteForms)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Prefixes are matched without regard to case. CACHE: and DOCUMENTS: are replaced by their
    // folders, while UPDATE: stays in the name below the resource folder. Dots inside a path are
    // allowed as long as the result stays in its folder: "Media/../x" becomes "x", but
    // "Media/../../x" goes one level too far.
    const Case cases[] = {
        {"Media/a.json", "/bundle/res/Media/a.json"},
        {"file:///Media/a.json", "/bundle/res/Media/a.json"},
        {"FILE:///Media/a.json", "/bundle/res/Media/a.json"},
        {"UPDATE:Media/x.png", "/bundle/res/UPDATE:Media/x.png"},
        {"update:a", "/bundle/res/update:a"},
        {"CACHE:PerfResults.sav", "/var/c/PerfResults.sav"},
        {"cache:PerfResults.sav", "/var/c/PerfResults.sav"},
        {"DOCUMENTS:profile.json", "/home/u/docs/profile.json"},
        {"Documents:sub/p.json", "/home/u/docs/sub/p.json"},
        {"C:\\x\\y.txt", "C:/x/y.txt"},
        {"/abs/y.txt", "/abs/y.txt"},
        {"a\\b\\..\\c.txt", "/bundle/res/a/c.txt"},
        {"a/./b", "/bundle/res/a/b"},
        // Prefixed paths cannot leave their folder.
        {"DOCUMENTS:../escape", "<refused>"},
        {"DOCUMENTS:a/../../escape", "<refused>"},
        {"CACHE:..\\x", "<refused>"},
        {"CACHE:/etc/passwd", "<refused>"},
        {"CACHE:\\x", "<refused>"},
        {"DOCUMENTS:C:/x", "<refused>"},
        {"UPDATE:../x", "<refused>"},
        {"file:///DOCUMENTS:../x", "<refused>"},
        // So do content names relative to the resource folder.
        {"../../../../etc/passwd", "<refused>"},
        {"Media/../../x", "<refused>"},
        {"file:///../x", "<refused>"},
        {"Media/../x", "/bundle/res/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.path), c.expected) << c.path;
}

TEST_F(TavFilePathTest, DirectorySeparatorRules)
{
    TavFile::SetResourceDirectory("/r/");
    // The resource folder gets a slash added even when it already ends in one. The cache folder
    // below keeps its own ending, and a backslash counts as one.
    EXPECT_STREQ(TavFile::GetResourceDirectory(), "/r//");
    EXPECT_EQ(Resolve("x"), "/r//x"); // the doubled separator stays
    TavFile::SetCacheDirectory("/c\\");
    EXPECT_STREQ(TavFile::GetCacheDirectory(), "/c\\");
}

TEST_F(TavFilePathTest, NormalisesInPlace)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A parent step removes the name before it. With no name left to remove, a leading "../"
    // stays, and so does a leading "./", but after a root slash the step is dropped: "/r/../x"
    // gives "/x".
    const Case cases[] = {
        {"a/b/../c", "a/c"}, {"a/../b", "b"},       {"a/./b", "a/b"},         {"../x", "../x"},
        {"./x", "./x"},      {"a\\b\\..\\c", "a/c"}, {"a/b/c/../../d", "a/d"}, {"/r/../x", "/x"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // Normalising writes into its argument, so the literal is copied first; -1 means the whole
        // string.
        TavStringUtils::CopyBounded(buffer, sizeof(buffer), c.in, -1);
        EXPECT_STREQ(TavFile::NormalisePath(buffer), c.out) << c.in;
    }
}

TEST_F(TavFilePathTest, ExtensionAlternativesInOrder)
{
    // The last argument is the way the alternative is applied: 1 replaces the extension, 2 inserts
    // the text before it, 3 appends it after. The 9 below matches none of these and leaves the
    // name unchanged, yet still takes a place in the list.
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    TavFile::RegisterFileExtensionSearch("TGA", "low", 2);
    TavFile::RegisterFileExtensionSearch("tga", "gz", 3);
    TavFile::RegisterFileExtensionSearch("tga", "odd", 9);
    char out[64];
    // Four registrations and the name itself, which comes last. "tga" and "TGA" count as the same
    // extension.
    EXPECT_EQ(TavFile::GetExtensionSearchCount("tex/wood.TGA"), 5);
    const char* expected[] = {"tex/wood.pvr", "tex/wood.low.TGA", "tex/wood.TGA.gz", "tex/wood.TGA", "tex/wood.TGA"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(TavFile::ApplyExtensionSearch(out, sizeof(out), "tex/wood.TGA", i), expected[i]) << i;
    EXPECT_EQ(TavFile::GetExtensionSearchCount("tex/wood.png"), 1);
    // A name without an extension still has one candidate, itself.
    EXPECT_EQ(TavFile::GetExtensionSearchCount("tex/wood"), 1);
    EXPECT_STREQ(TavFile::ApplyExtensionSearch(out, sizeof(out), "tex/wood", 0), "tex/wood");
    EXPECT_EQ(TavFile::GetExtension("noext"), nullptr);
    EXPECT_STREQ(TavFile::GetExtension(".hidden"), "hidden");
}

TEST_F(TavFilePathTest, OnlyTheGameAlternativeGivesTwoCandidates)
{
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    char out[64];
    ASSERT_EQ(TavFile::GetExtensionSearchCount("tex/wood.TGA"), 2);
    EXPECT_STREQ(TavFile::ApplyExtensionSearch(out, sizeof(out), "tex/wood.TGA", 0), "tex/wood.pvr");
    EXPECT_STREQ(TavFile::ApplyExtensionSearch(out, sizeof(out), "tex/wood.TGA", 1), "tex/wood.TGA");
}

TEST_F(TavFilePathTest, PlainRelativeNames)
{
    struct Case {
        const char* name;
        int32_t plain;
    };
    // Plain means forward slashes only, with no root, drive, dot steps or empty parts. "a/../x" is
    // refused even though it would stay inside the folder.
    const Case cases[] = {{"a/b.json", 1}, {"x", 1},       {"", 0},      {"../x", 0},  {"a/../x", 0},
                          {"/x", 0},       {"C:x", 0},     {"a\\b", 0},  {"a//b", 0},  {"./a", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TavFile::IsPlainRelativePath(c.name), c.plain) << c.name;
}

TEST_F(TavFilePathTest, OverrideAndUpdatePaths)
{
    char out[128];
    EXPECT_EQ(TavFile::ResolveOverridePath(out, sizeof(out), "Media/a"), 0); // no override dir
    TavFile::SetOverrideDirectory("/dlc");
    ASSERT_EQ(TavFile::ResolveOverridePath(out, sizeof(out), "Media/a"), 1);
    // The override folder is joined with a backslash, and the name is not changed.
    EXPECT_STREQ(out, "/dlc\\Media/a");
    EXPECT_EQ(TavFile::ResolveOverridePath(out, sizeof(out), "cache:x"), 0);
    EXPECT_EQ(TavFile::ResolveUpdatePath(out, sizeof(out), "a:b"), 0);
    EXPECT_EQ(TavFile::ResolveUpdatePath(out, sizeof(out), "/a"), 0);
    EXPECT_EQ(TavFile::MakeUpdateURL(out, sizeof(out), "Media/a"), 0); // server not configured
    // SetUp does not touch the override folder, so it is emptied here for the tests that follow.
    TavFile::SetOverrideDirectory("");
}

TEST(TavStringUtilsTest, CopyBounded)
{
    char buffer[4];
    EXPECT_STREQ(TavStringUtils::CopyBounded(buffer, 4, "abcdef", -1), "abc");
    EXPECT_STREQ(TavStringUtils::CopyBounded(buffer, 4, "abcdef", 2), "ab");
    EXPECT_STREQ(TavStringUtils::CopyBounded(buffer, 4, "a", 3), "a");
    // Four characters and the terminator do not fit in four bytes. An explicit length that is too
    // long is refused and the buffer left empty, whereas -1 above cuts the text to fit.
    EXPECT_EQ(TavStringUtils::CopyBounded(buffer, 4, "abcdef", 4), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(TavStringUtilsTest, CopyFromWide)
{
    char buffer[3] = {'x', 'x', 'x'};
    TavStringUtils::CopyFromWide(buffer, 3, L"abcd");
    EXPECT_STREQ(buffer, "ab");
    TavStringUtils::CopyFromWide(buffer, 1, L"abcd");
    EXPECT_STREQ(buffer, "");
    // Each character keeps its low byte.
    const wchar_t wide[] = {0x141, 0x41, 0};
    TavStringUtils::CopyFromWide(buffer, 3, wide);
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 0x41);
    EXPECT_EQ(buffer[1], 'A');
}

TEST(TavPathUtilsTest, WildcardMatch)
{
    struct Case {
        const char* text;
        const char* pattern;
        int32_t match;
    };
    // Matching ignores case, * may stand for nothing, and ? needs exactly one character. In "abcb"
    // against "*b" the first b is not the end, so the star has to take in more text and try again.
    const Case cases[] = {{"Bone_L_Hand", "bone_?_*", 1}, {"abc", "a*c*", 1}, {"abc", "a?", 0}, {"", "*", 1},
                          {"abc", "*b", 0},               {"abcb", "*b", 1},  {"", "", 1},      {"a", "", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TavWildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(TavPathUtilsTest, RoundToNearestMultiple)
{
    EXPECT_FLOAT_EQ(TavRoundToNearestMultiple(7.5f, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(TavRoundToNearestMultiple(7.4f, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(TavRoundToNearestMultiple(-7.6f, 5.0f), -10.0f);
}

int32_t CompareInts(const void* a, const void* b)
{
    // Compares and does not subtract, since the difference of two ints can overflow.
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(TavPathUtilsTest, QuickSortSortsAscending)
{
    std::vector<std::vector<int>> inputs = {{}, {1}, {2, 1}, {3, 3, 3}, {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5},
                                            {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    std::vector<int> big;
    // 1013 is prime and does not divide 7919, so the 1000 values are all different and out of
    // order. Equal keys are covered by the short lists.
    for (int i = 0; i < 1000; ++i)
        big.push_back((i * 7919) % 1013);
    inputs.push_back(big);
    // Taken by value because the sort works in place. The first list is empty, so a count of zero
    // must be accepted too.
    for (auto values : inputs) {
        auto expected = values;
        std::sort(expected.begin(), expected.end());
        TavQuickSort(values.data(), static_cast<int32_t>(values.size()), sizeof(int), CompareInts);
        EXPECT_EQ(values, expected);
    }
}

} // namespace
