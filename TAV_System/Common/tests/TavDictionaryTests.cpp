#include "TavDictionary.h"
#include "TavFileTestFixture.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(TavDictionaryTest, WritesTheSmallTreeExactly)
{
    TavDictionary dictionary;
    dictionary.AddInt(nullptr, "a", 1);
    TavDictionaryEntry* b = dictionary.AddArray(nullptr, "b");
    dictionary.AddBool(b, nullptr, true);
    std::string pretty;
    dictionary.WriteToString(&pretty, nullptr, 0);
    EXPECT_EQ(pretty, "{\n  \"a\":1,\n  \"b\":\n  [\n    true\n  ]\n}\n");
    std::string compact;
    dictionary.WriteToString(&compact, nullptr, 1);
    EXPECT_EQ(compact, "{\"a\":1,\"b\":[true]}");

    TavDictionary empty;
    std::string emptyText;
    empty.WriteToString(&emptyText, nullptr, 0);
    EXPECT_EQ(emptyText, "{\n}\n");
}

TEST(TavDictionaryTest, IntegersAndEscapes)
{
    TavDictionary dictionary;
    EXPECT_EQ(dictionary.AddInt(nullptr, "m", -1)->intValue, -1);
    EXPECT_EQ(dictionary.AddUInt(nullptr, "u", 0xFFFFFFFFu)->intValue, 4294967295LL);
    dictionary.Clear();
    dictionary.AddStringUtf8(nullptr, "q\"n", "tab\tslash/");
    std::string compact;
    dictionary.WriteToString(&compact, nullptr, 1);
    // The name is escaped like the string, so the text stays JSON.
    EXPECT_EQ(compact, R"({"q\"n":"tab\tslash\/"})");
}

TEST(TavDictionaryTest, HostileTextRoundTrips)
{
    const std::string hostile = "\"\\/\b\f\t\n\r\x01\x1f\x7f é 漢字 😀 end";
    TavDictionary dictionary;
    TavDictionaryEntry* object = dictionary.AddObject(nullptr, hostile.c_str());
    dictionary.AddStringUtf8(object, hostile.c_str(), hostile.c_str());
    for (int compact = 0; compact < 2; ++compact) {
        std::string text;
        dictionary.WriteToString(&text, nullptr, compact);
        TavDictionary back;
        ASSERT_EQ(back.LoadFromString(text.data(), text.size(), nullptr), 1) << text;
        TavDictionaryEntry* o = TavDictionaryEntry::GetEntry(back.GetRoot(), hostile.c_str(), 1);
        ASSERT_NE(o, nullptr);
        std::string value;
        ASSERT_EQ(TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(o, hostile.c_str(), 1), &value), 1);
        EXPECT_EQ(value, hostile);
    }
}

TEST(TavDictionaryTest, FloatsRoundTripExactly)
{
    const float values[] = {0.1f, 1.0f, -0.0f, 1e-38f, 1.17549435e-38f, 1.4e-45f, FLT_MAX, -FLT_MAX,
                            3.14159274f, 16777216.0f, 1e20f, 123456.789f};
    TavDictionary dictionary;
    TavDictionaryEntry* array = dictionary.AddArray(nullptr, "f");
    for (float v : values)
        dictionary.AddFloat(array, nullptr, v);
    std::string text;
    dictionary.WriteToString(&text, nullptr, 1);
    TavDictionary back;
    ASSERT_EQ(back.LoadFromString(text.data(), text.size(), nullptr), 1) << text;
    TavDictionaryEntry* backArray = TavDictionaryEntry::GetEntry(back.GetRoot(), "f", 1);
    ASSERT_NE(backArray, nullptr);
    int i = 0;
    for (auto* node = backArray->children.GetHead(); node; node = node->next, ++i) {
        EXPECT_EQ(node->item->type, kTavDictionaryFloat) << i;
        EXPECT_EQ(std::memcmp(&node->item->floatValue, &values[i], 4), 0) << i << " " << text;
    }
    EXPECT_EQ(i, static_cast<int>(sizeof(values) / sizeof(values[0])));
}

TEST(TavDictionaryTest, NonFiniteFloatsAreWrittenAsNull)
{
    TavDictionary dictionary;
    dictionary.AddFloat(nullptr, "nan", std::numeric_limits<float>::quiet_NaN());
    dictionary.AddFloat(nullptr, "inf", std::numeric_limits<float>::infinity());
    std::string text;
    dictionary.WriteToString(&text, nullptr, 1);
    EXPECT_EQ(text, R"({"nan":null,"inf":null})");
    TavJSON json;
    EXPECT_EQ(json.Parse(text.data(), text.size()), 1);
}

TEST(TavDictionaryTest, ImportKeepsEveryMember)
{
    const char* text = R"({"a":5,"b":5.5,"c":1e400,"d":-1e400,"e":null,"f":[true,false,"s"]})";
    TavDictionary dictionary;
    ASSERT_EQ(dictionary.LoadFromString(text, std::strlen(text), nullptr), 1);
    TavDictionaryEntry* root = dictionary.GetRoot();
    TavDictionaryEntry* a = TavDictionaryEntry::GetEntry(root, "a", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, kTavDictionaryInt);
    EXPECT_EQ(a->intValue, 5);
    TavDictionaryEntry* b = TavDictionaryEntry::GetEntry(root, "b", 1);
    EXPECT_EQ(b->type, kTavDictionaryFloat);
    EXPECT_EQ(b->floatValue, 5.5f);
    // Out of range: kept at the largest float of its sign, not dropped.
    TavDictionaryEntry* c = TavDictionaryEntry::GetEntry(root, "c", 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->floatValue, FLT_MAX);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "d", 1)->floatValue, -FLT_MAX);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "e", 1)->type, kTavDictionaryNull);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "f", 1)->children.GetCount(), 3u);
}

TEST(TavDictionaryTest, LookupsAndPaths)
{
    TavDictionary dictionary;
    TavDictionaryEntry* a = dictionary.AddObject(nullptr, "a");
    TavDictionaryEntry* b = dictionary.AddObject(a, "b");
    dictionary.AddStringUtf8(b, "Name", "v");
    EXPECT_EQ(TavDictionaryEntry::GetEntry(b, "name", 1), nullptr);
    EXPECT_NE(TavDictionaryEntry::GetEntry(b, "name", 0), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a|b", 1), b);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a||b", 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a|x", 1), nullptr);
    std::string value;
    EXPECT_EQ(JsonGetStringByKey(dictionary.GetRoot(), &value, "A|B|NAME", 0), 1);
    EXPECT_EQ(value, "v");
    // Paths beyond the lookup's limits are refused, not overrun.
    std::string longPath(3000, 'x');
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), longPath.c_str(), 1), nullptr);
    std::string manyNames = "a";
    for (int i = 0; i < 40; ++i)
        manyNames += "|a";
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), manyNames.c_str(), 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(dictionary.GetRoot(), 0), a);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(dictionary.GetRoot(), 1), nullptr);
}

TEST(TavDictionaryTest, Vector4AndCopies)
{
    TavDictionary dictionary;
    const float v[4] = {1, 2, 3, 4};
    TavDictionaryEntry* vec = dictionary.AddVector4(nullptr, "v", v);
    TavDictionaryEntry* three = dictionary.AddArray(nullptr, "three");
    for (int i = 0; i < 3; ++i)
        dictionary.AddInt(three, nullptr, i);
    TavDictionaryEntry* text = dictionary.AddStringUtf8(nullptr, "t", "(1.0, 2.0, 3.0, 4.0)");
    float out[4] = {};
    EXPECT_EQ(TavDictionaryEntry::GetVector4(vec, out), 1);
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_EQ(TavDictionaryEntry::GetVector4(three, out), 0);
    EXPECT_EQ(TavDictionaryEntry::GetVector4(text, out), 1);
    EXPECT_EQ(out[2], 3.0f);

    TavDictionary other;
    other.AddCopy(vec);
    TavDictionaryEntry::AddCopiesOfChildren(other.GetRoot(), &dictionary);
    std::string a;
    std::string b;
    other.WriteToString(&b, nullptr, 1);
    EXPECT_EQ(b, R"x({"v":[1.0,2.0,3.0,4.0],"v":[1.0,2.0,3.0,4.0],"three":[0,1,2],"t":"(1.0, 2.0, 3.0, 4.0)"})x");
    TavDictionaryEntry::Delete(vec);
    dictionary.WriteToString(&a, nullptr, 1);
    EXPECT_EQ(a, R"x({"three":[0,1,2],"t":"(1.0, 2.0, 3.0, 4.0)"})x");
}

using TavDictionaryFileTest = TavFileSystemFixture;

int32_t Reverse(const void* data, int32_t size, void** out, int32_t* outSize, void*, void*)
{
    char* copy = new char[size];
    for (int32_t i = 0; i < size; ++i)
        copy[i] = static_cast<const char*>(data)[size - 1 - i];
    *out = copy;
    *outSize = size;
    return 1;
}

void FreeReversed(void* data, int32_t) { delete[] static_cast<char*>(data); }

TEST_F(TavDictionaryFileTest, SaveAndLoad)
{
    TavDictionary dictionary;
    dictionary.AddStringUtf8(nullptr, "name", "Tumbo \"the\" best");
    dictionary.AddFloat(nullptr, "x", 0.1f);
    ASSERT_EQ(dictionary.Save("DOCUMENTS:d.json", nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(dictionary.Save("DOCUMENTS:d.enc", nullptr, Reverse, FreeReversed, nullptr, nullptr), 1);
    for (int encoded = 0; encoded < 2; ++encoded) {
        TavDictionary back;
        ASSERT_EQ(back.Load(encoded ? "DOCUMENTS:d.enc" : "DOCUMENTS:d.json", nullptr, encoded ? Reverse : nullptr,
                            FreeReversed, nullptr, nullptr),
                  1);
        std::string a;
        std::string b;
        dictionary.WriteToString(&a, nullptr, 1);
        back.WriteToString(&b, nullptr, 1);
        EXPECT_EQ(a, b);
    }
    WriteDisk("docs/bad.json", "{\"a\":");
    TavDictionary untouched;
    untouched.AddInt(nullptr, "keep", 1);
    EXPECT_EQ(untouched.Load("DOCUMENTS:bad.json", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(untouched.Load("DOCUMENTS:none.json", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    std::string text;
    untouched.WriteToString(&text, nullptr, 1);
    EXPECT_EQ(text, "{\"keep\":1}");
}

} // namespace
