/*
 * Checks the JSON helpers' contract: 1 with the output written on success, 0 with the output
 * untouched when a member is missing or of the wrong type. The member tests share a fixture that
 * parses one small document held in memory. The other two tests build their own input, one from a
 * dictionary and one from files in a temporary directory, and read the result back through the
 * same helpers.
 */
#include "JsonHelpers.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The document is parsed anew for each test. A failed assert in SetUp makes the framework skip the
// test body, so no test runs with a null root. m_root comes from m_json and is used only while
// that document is kept.
class JsonHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* text = R"({"f": 2.5, "i": 5, "neg": -7, "b": true, "s": "hi", "o": {"k": 1}, "a": [1, 2],
            "v3": [1, 2.5, -3], "v4": [1, 2, 3, 4], "bad3": [1, "x", 3], "n": null})";
        ASSERT_EQ(m_json.Parse(text, std::strlen(text)), 1);
        m_root = m_json.GetRoot();
    }

    TavJSON m_json;
    const TavJSONValue* m_root = nullptr;
};

} // namespace

TEST_F(JsonHelpersTest, NumbersReadAsFloatAndInt)
{
    float f = 0.0f;
    int32_t i = 0;
    EXPECT_EQ(JsonHelpers::GetFloat(m_root, "f", &f), 1);
    EXPECT_EQ(f, 2.5f);
    // A whole number can be read as a float: 5 becomes 5.0. Both values are exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(JsonHelpers::GetFloat(m_root, "i", &f), 1);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(JsonHelpers::GetInt(m_root, "i", &i), 1);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(JsonHelpers::GetInt(m_root, "neg", &i), 1);
    EXPECT_EQ(i, -7);
}

TEST_F(JsonHelpersTest, WrongTypeOrMissingMemberLeavesTheOutputAlone)
{
    // Each output starts with a value that a wrong conversion would change: 5 read as a bool would
    // turn b true, and true read as a float would replace 9 with 1.
    int32_t i = 42;
    float f = 9.0f;
    bool b = false;
    TavStringT s("keep");
    const TavJSONValue* handle = nullptr;
    EXPECT_EQ(JsonHelpers::GetInt(m_root, "s", &i), 0);
    EXPECT_EQ(JsonHelpers::GetInt(m_root, "missing", &i), 0);
    EXPECT_EQ(JsonHelpers::GetFloat(m_root, "b", &f), 0);
    EXPECT_EQ(JsonHelpers::GetBool(m_root, "i", &b), 0);
    EXPECT_EQ(JsonHelpers::GetString(m_root, "i", &s), 0);
    EXPECT_EQ(JsonHelpers::GetObject(m_root, "a", &handle), 0);
    EXPECT_EQ(JsonHelpers::GetArray(m_root, "o", &handle), 0);
    // A null parent is refused like a missing member, so lookups can be chained without a check
    // between them.
    EXPECT_EQ(JsonHelpers::GetInt(nullptr, "i", &i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 9.0f);
    EXPECT_FALSE(b);
    EXPECT_STREQ(s.CStr(), "keep");
    EXPECT_EQ(handle, nullptr);
}

TEST_F(JsonHelpersTest, BoolStringObjectAndArrayMembers)
{
    bool b = false;
    TavStringT s;
    const TavJSONValue* object = nullptr;
    const TavJSONValue* array = nullptr;
    EXPECT_EQ(JsonHelpers::GetBool(m_root, "b", &b), 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(JsonHelpers::GetString(m_root, "s", &s), 1);
    EXPECT_STREQ(s.CStr(), "hi");
    EXPECT_EQ(JsonHelpers::GetObject(m_root, "o", &object), 1);
    int32_t k = 0;
    // The handle found for "o" serves as the parent of the next lookup, which is how nested
    // members are reached.
    EXPECT_EQ(JsonHelpers::GetInt(object, "k", &k), 1);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(JsonHelpers::GetArray(m_root, "a", &array), 1);
    EXPECT_EQ(array->count, 2u);
    EXPECT_EQ(JsonHelpers::GetBool(m_root, "b", nullptr), 1); // a null output only tests
}

TEST_F(JsonHelpersTest, VectorsNeedExactlyTheirLengthOfNumbers)
{
    float v[4] = {7, 7, 7, 7};
    // Four numbers are not cut down to three. In "bad3" the first element is a valid 1, yet v[0]
    // stays 7, so the elements are all checked before the output is written.
    EXPECT_EQ(JsonHelpers::GetVector3(m_root, "v4", v), 0);
    EXPECT_EQ(JsonHelpers::GetVector3(m_root, "bad3", v), 0);
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[1], 7.0f);
    EXPECT_EQ(JsonHelpers::GetVector3(m_root, "v3", v), 1);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.5f);
    EXPECT_EQ(v[2], -3.0f);
    EXPECT_EQ(JsonHelpers::GetVector4(m_root, "v3", v), 0);
    EXPECT_EQ(JsonHelpers::GetQuaternion(m_root, "v4", v), 1);
    // The elements keep their order in the file: the fourth slot, still 7 until now, receives the
    // fourth number.
    EXPECT_EQ(v[3], 4.0f);
}

// Takes an entry to JSON text and back into a parsed document. The quotes in the title would end
// the string early if they were not escaped on the way out, so getting them back unchanged covers
// both directions.
TEST(JsonHelpersDictionaryTest, DictionaryObjectBecomesADocument)
{
    TavDictionary dictionary;
    TavDictionaryEntry* object = dictionary.AddObject(nullptr, "popup");
    dictionary.AddInt(object, "XP", 12);
    dictionary.AddStringUtf8(object, "title", "TXT_\"quoted\"");
    TavJSON json;
    ASSERT_EQ(JsonHelpers::DictionaryToJSON(object, &json), 1);
    int32_t xp = 0;
    TavStringT title;
    EXPECT_EQ(JsonHelpers::GetInt(json.GetRoot(), "XP", &xp), 1);
    EXPECT_EQ(xp, 12);
    EXPECT_EQ(JsonHelpers::GetString(json.GetRoot(), "title", &title), 1);
    EXPECT_STREQ(title.CStr(), "TXT_\"quoted\"");
    EXPECT_EQ(JsonHelpers::DictionaryToJSON(nullptr, &json), 0);
    // A string entry has no object text.
    TavDictionaryEntry* text = dictionary.AddStringUtf8(nullptr, "t", "no braces");
    EXPECT_EQ(JsonHelpers::DictionaryToJSON(text, &json), 0);
}

TEST(JsonHelpersFileTest, LoadsAFileAndRefusesEmptyMissingAndMalformedOnes)
{
    tavtest::TempDir temp;
    TavFile::SetResourceDirectory(temp.Str().c_str());
    TavFile::SetDocumentsDirectory(temp.Str().c_str());
    TavFile::SetCacheDirectory(temp.Str().c_str());
    TavFile::InitialiseFileSystem();
    const auto write = [&](const char* name, const char* text) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before LoadFile opens it.
        std::ofstream(temp.Path() / name, std::ios::binary) << text;
    };
    write("good.json", R"({"x": 3})");
    write("empty.json", "");
    write("bad.json", R"({"x": )");

    TavJSON json;
    int32_t x = 0;
    EXPECT_EQ(JsonHelpers::LoadFile("good.json", &json, 1, nullptr), 1);
    EXPECT_EQ(JsonHelpers::GetInt(json.GetRoot(), "x", &x), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(JsonHelpers::LoadFile("", &json, 1, "Audio file missing."), 0);
    // json still held the document of good.json, so the null root shows that a refused load also
    // drops what was loaded before.
    EXPECT_EQ(json.GetRoot(), nullptr);
    EXPECT_EQ(JsonHelpers::LoadFile("missing.json", &json, 0, nullptr), 0);
    EXPECT_EQ(JsonHelpers::LoadFile("empty.json", &json, 1, nullptr), 0);
    EXPECT_EQ(JsonHelpers::LoadFile("bad.json", &json, 1, nullptr), 0);
    EXPECT_EQ(json.GetRoot(), nullptr);
    // The file system is shut down while the temporary directory still exists; temp is destroyed
    // when the test returns.
    TavFile::ShutdownFileSystem();
}
