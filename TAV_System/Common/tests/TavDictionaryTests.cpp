/*
 * Builds dictionaries through the Add calls or by loading JSON text, writes them out again and
 * compares the text or the entries found by lookup. A dictionary owns a tree of entries below one
 * root, and a null parent in an Add call means that root. Entries are taken from a shared pool, so
 * one test compares the pool's page count before and after a dictionary's life. The file tests run
 * the same text through Save and Load with an optional transform, and the last test handles the
 * deepest accepted document on a thread with a limited stack.
 */
#include "TavDictionary.h"
#include "TavFileTestFixture.h"
#include "TavJSON.h"
#include "TavBlockAllocator.h"
#include "TavHash.h"
#include "TavMemory.h"
#include "TavString.h"
#include "TavStringSystem.h"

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
    // Array elements carry no name, so the name is null; in an object the name becomes the key.
    dictionary.AddBool(b, nullptr, true);
    TavStringT pretty;
    dictionary.WriteToString(&pretty, nullptr, 0);
    EXPECT_STREQ(pretty.CStr(), "{\n  \"a\":1,\n  \"b\":\n  [\n    true\n  ]\n}\n");
    TavStringT compact;
    dictionary.WriteToString(&compact, nullptr, 1);
    EXPECT_STREQ(compact.CStr(), "{\"a\":1,\"b\":[true]}");

    TavDictionary empty;
    TavStringT emptyText;
    empty.WriteToString(&emptyText, nullptr, 0);
    // Even without members the pretty form puts the braces on lines of their own and ends with a
    // newline; the compact form ends without one.
    EXPECT_STREQ(emptyText.CStr(), "{\n}\n");
}

TEST(TavDictionaryTest, IntegersAndEscapes)
{
    TavDictionary dictionary;
    EXPECT_EQ(dictionary.AddInt(nullptr, "m", -1)->intValue, -1);
    // The entry's integer is wider than 32 bits, so 0xFFFFFFFF stays 4294967295 and does not turn
    // into the -1 of the line above.
    EXPECT_EQ(dictionary.AddUInt(nullptr, "u", 0xFFFFFFFFu)->intValue, 4294967295LL);
    dictionary.Clear();
    dictionary.AddStringUtf8(nullptr, "q\"n", "tab\tslash/");
    TavStringT compact;
    dictionary.WriteToString(&compact, nullptr, 1);
    // The name is escaped like the string, so the text stays JSON.
    EXPECT_STREQ(compact.CStr(), R"({"q\"n":"tab\tslash\/"})");
}

TEST(TavDictionaryTest, HostileTextRoundTrips)
{
    // Mixes the characters that JSON must escape (quote, backslash, control bytes) with ones it
    // may leave alone (slash, 0x7f) and with UTF-8 sequences of two, three and four bytes. The
    // same text serves as object name, member name and value, so name and value escaping are both
    // covered.
    const std::string hostile = "\"\\/\b\f\t\n\r\x01\x1f\x7f é 漢字 😀 end";
    TavDictionary dictionary;
    TavDictionaryEntry* object = dictionary.AddObject(nullptr, hostile.c_str());
    dictionary.AddStringUtf8(object, hostile.c_str(), hostile.c_str());
    for (int compact = 0; compact < 2; ++compact) {
        TavStringT text;
        dictionary.WriteToString(&text, nullptr, compact);
        TavDictionary back;
        // The text is printed when loading fails, because the later lookups mean nothing without a
        // loaded tree.
        ASSERT_EQ(back.LoadFromString(text, nullptr), 1) << text.CStr();
        TavDictionaryEntry* o = TavDictionaryEntry::GetEntry(back.GetRoot(), hostile.c_str(), 1);
        ASSERT_NE(o, nullptr);
        TavStringT value;
        ASSERT_EQ(TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(o, hostile.c_str(), 1), &value), 1);
        EXPECT_EQ(std::string(value.CStr(), value.GetLength()), hostile);
    }
}

TEST(TavDictionaryTest, StringAtPath)
{
    TavDictionary dictionary;
    TavDictionaryEntry* shaders = dictionary.AddObject(nullptr, "shaders");
    dictionary.AddStringUtf8(shaders, "basic", "void main() {}");
    dictionary.AddInt(shaders, "count", 3);
    TavStringT value;
    EXPECT_EQ(TavDictionary::GetStringAtPath(&dictionary, &value, "shaders|basic", 0), 1);
    EXPECT_STREQ(value.CStr(), "void main() {}");
    // The entry exists but holds an integer; the string lookup answers 0 and does not convert it
    // to text.
    EXPECT_EQ(TavDictionary::GetStringAtPath(&dictionary, &value, "shaders|count", 0), 0);
    EXPECT_EQ(TavDictionary::GetStringAtPath(&dictionary, &value, "shaders|missing", 0), 0);
    EXPECT_EQ(TavDictionary::GetStringAtPath(nullptr, &value, "shaders|basic", 0), 0);
}

TEST(TavDictionaryTest, FloatsRoundTripExactly)
{
    // Chosen for the edges of the format: the sign of negative zero, the subnormals 1e-38 and
    // 1.4e-45, the smallest normal value, both ends of the range, and whole numbers such as
    // 16777216 that could be mistaken for integers.
    const float values[] = {0.1f, 1.0f, -0.0f, 1e-38f, 1.17549435e-38f, 1.4e-45f, FLT_MAX, -FLT_MAX,
                            3.14159274f, 16777216.0f, 1e20f, 123456.789f};
    TavDictionary dictionary;
    TavDictionaryEntry* array = dictionary.AddArray(nullptr, "f");
    for (float v : values)
        dictionary.AddFloat(array, nullptr, v);
    TavStringT text;
    dictionary.WriteToString(&text, nullptr, 1);
    TavDictionary back;
    ASSERT_EQ(back.LoadFromString(text, nullptr), 1) << text.CStr();
    TavDictionaryEntry* backArray = TavDictionaryEntry::GetEntry(back.GetRoot(), "f", 1);
    ASSERT_NE(backArray, nullptr);
    int i = 0;
    for (auto* node = backArray->children.GetHead(); node; node = node->next, ++i) {
        // A whole value such as 1.0 must be written so that it reads back as a float; a bare 1
        // would come back as an integer entry.
        EXPECT_EQ(node->item->type, kTavDictionaryFloat) << i;
        // The bytes are compared because -0.0f == 0.0f is true, so a lost sign would pass an
        // ordinary comparison.
        EXPECT_EQ(std::memcmp(&node->item->floatValue, &values[i], 4), 0) << i << " " << text.CStr();
    }
    // Without this count, a list that came back too short would pass the loop unnoticed.
    EXPECT_EQ(i, static_cast<int>(sizeof(values) / sizeof(values[0])));
}

TEST(TavDictionaryTest, NonFiniteFloatsAreWrittenAsNull)
{
    TavDictionary dictionary;
    dictionary.AddFloat(nullptr, "nan", std::numeric_limits<float>::quiet_NaN());
    dictionary.AddFloat(nullptr, "inf", std::numeric_limits<float>::infinity());
    TavStringT text;
    dictionary.WriteToString(&text, nullptr, 1);
    // JSON has no spelling for NaN or infinity. Writing null keeps the member and keeps the text
    // parseable, which the parse below confirms.
    EXPECT_STREQ(text.CStr(), R"({"nan":null,"inf":null})");
    TavJSON json;
    EXPECT_EQ(json.Parse(text.CStr(), text.GetLength()), 1);
}

TEST(TavDictionaryTest, ImportKeepsEveryMember)
{
    // 1e400 is beyond even a double, so c and d reach the importer as numbers that no float type
    // here can hold.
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
    // The last argument selects the comparison: 1 wants the exact case, 0 ignores it. "name"
    // therefore finds "Name" only in the second call.
    EXPECT_EQ(TavDictionaryEntry::GetEntry(b, "name", 1), nullptr);
    EXPECT_NE(TavDictionaryEntry::GetEntry(b, "name", 0), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a|b", 1), b);
    // An empty name between two bars is not skipped: "a||b" does not mean "a|b".
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a||b", 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), "a|x", 1), nullptr);
    TavStringT value;
    // With case ignored, the flag applies to every name on the path, not just to the last one.
    EXPECT_EQ(JsonGetStringByKey(dictionary.GetRoot(), &value, "A|B|NAME", 0), 1);
    EXPECT_STREQ(value.CStr(), "v");
    // Paths beyond the lookup's limits are refused, not overrun.
    std::string longPath(3000, 'x');
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), longPath.c_str(), 1), nullptr);
    // One name plus forty more makes 41, above the limit of 32 names per path.
    std::string manyNames = "a";
    for (int i = 0; i < 40; ++i)
        manyNames += "|a";
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPath(dictionary.GetRoot(), manyNames.c_str(), 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(dictionary.GetRoot(), 0), a);
    // The root has a single child, so index 1 is already past the end and answers null.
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
    // A vector may also be held as text in this bracketed form; GetVector4 parses it as well as
    // reading a four-element array.
    TavDictionaryEntry* text = dictionary.AddStringUtf8(nullptr, "t", "(1.0, 2.0, 3.0, 4.0)");
    float out[4] = {};
    EXPECT_EQ(TavDictionaryEntry::GetVector4(vec, out), 1);
    EXPECT_EQ(out[3], 4.0f);
    // Three elements are too few: the call answers 0 and does not fill in a default for the
    // fourth.
    EXPECT_EQ(TavDictionaryEntry::GetVector4(three, out), 0);
    EXPECT_EQ(TavDictionaryEntry::GetVector4(text, out), 1);
    EXPECT_EQ(out[2], 3.0f);

    TavDictionary other;
    other.AddCopy(vec);
    // The root of other already holds a copy of "v", and this adds the three children of the first
    // root behind it. Copies are appended without merging equal names, which is why "v" appears
    // twice in the expected text.
    TavDictionaryEntry::AddCopiesOfChildren(other.GetRoot(), &dictionary);
    TavStringT a;
    TavStringT b;
    other.WriteToString(&b, nullptr, 1);
    EXPECT_STREQ(b.CStr(), R"x({"v":[1.0,2.0,3.0,4.0],"v":[1.0,2.0,3.0,4.0],"three":[0,1,2],"t":"(1.0, 2.0, 3.0, 4.0)"})x");
    // Delete also unlinks the entry from its parent, so the root can be written straight
    // afterwards and "v" is gone from the text. The pointer vec must not be used again.
    TavDictionaryEntry::Delete(vec);
    dictionary.WriteToString(&a, nullptr, 1);
    EXPECT_STREQ(a.CStr(), R"x({"three":[0,1,2],"t":"(1.0, 2.0, 3.0, 4.0)"})x");
}

TEST(TavDictionaryTest, EntriesComeFromThePoolAndGoBack)
{
    TavMemoryBlockAllocator* pool = TavDictionaryEntry::GetPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->GetName(), "TavDictionaryEntry Objects");
    EXPECT_EQ(pool->GetClassCount(), 1u);
    EXPECT_GE(pool->GetClassBlockSize(0), sizeof(TavDictionaryEntry));
    // Block sizes are multiples of 8, at or above the size of an entry.
    EXPECT_EQ(pool->GetClassBlockSize(0) % 8, 0u);
    EXPECT_STREQ(TavDictionaryEntry::GetMemoryId()->GetName(), "TAV Dictionary memory id");

    // Taken before the dictionary exists, because the pool is shared and other entries may already
    // hold pages. The inner block ends the dictionary's life before the count is read again.
    const uint32_t pagesBefore = pool->GetPageCount();
    {
        // 300 entries and the root need a second page of 256 blocks.
        TavDictionary dictionary;
        EXPECT_EQ(dictionary.GetMemoryId(), TavDictionaryEntry::GetMemoryId());
        TavDictionaryEntry* array = dictionary.AddArray(nullptr, "many");
        EXPECT_EQ(pool->GetBlockSize(array), pool->GetClassBlockSize(0));
        // The repeated name "s" is no conflict in an array; each call adds another entry. The
        // value is long so that it cannot fit in a 16-character buffer.
        for (int i = 0; i < 300; ++i)
            dictionary.AddStringUtf8(array, "s", "a string value longer than sixteen characters");
        EXPECT_GE(pool->GetPageCount(), pagesBefore + 1);
        EXPECT_EQ(array->children.GetCount(), 300u);
        // Names keep the usual 16-character room; string values are records
        // of the string pool.
        TavDictionaryEntry* first = TavDictionaryEntry::GetEntryByIndex(array, 0);
        EXPECT_GE(first->name.GetCapacity(), 16u);
        EXPECT_EQ(TavStringSystem::GetObjectAllocator()->GetBlockSize(first->stringValue),
                  TavStringSystem::GetObjectAllocator()->GetClassBlockSize(0));
        // Clear drops the children but leaves the array entry itself valid, so its count can still
        // be read.
        TavDictionaryEntry::Clear(array);
        EXPECT_EQ(array->children.GetCount(), 0u);
    }
    // Every entry went back: the pages they took are returned.
    EXPECT_EQ(pool->GetPageCount(), pagesBefore);

    // The dictionary is given this id and reports the same pointer back, so the id has to stay
    // alive until Destroy below.
    TavMemoryId own("Dictionary test");
    TavDictionary* created = TavDictionary::Create(&own, kTavDictionaryArray);
    EXPECT_EQ(created->GetMemoryId(), &own);
    EXPECT_EQ(created->GetRoot()->type, kTavDictionaryArray);
    // A null parent is the root here too; as this root is an array, the value is appended without
    // a name.
    created->AddInt(nullptr, nullptr, 3);
    TavStringT text;
    created->WriteToString(&text, nullptr, 1);
    EXPECT_STREQ(text.CStr(), "[3]");
    TavDictionary::Destroy(created);
    // Destroying null is allowed and does nothing.
    TavDictionary::Destroy(nullptr);
}

TEST(TavDictionaryTest, EngineStringLookups)
{
    TavDictionary dictionary;
    TavDictionaryEntry* outer = dictionary.AddObject(nullptr, "Äußere");
    TavDictionaryEntry* inner = dictionary.AddObject(outer, "Inner");
    TavStringT value("wert ü");
    TavDictionaryEntry* leaf = dictionary.AddString(inner, "Leaf", value);
    EXPECT_EQ(leaf->type, kTavDictionaryString);
    // The hashes that a lookup compares first.
    EXPECT_EQ(inner->nameHash, TavHashName("Inner"));
    EXPECT_EQ(inner->upperNameHash, TavHashNameUpper("INNER"));

    // Case-insensitive lookups go by the upper-case hash, exact ones by the
    // plain hash.
    EXPECT_EQ(TavDictionaryEntry::GetEntryByString(outer, TavStringT("INNER"), 0), inner);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByString(outer, TavStringT("INNER"), 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByString(outer, TavStringT("Inner"), 1), inner);

    // A width-2 name finds the same entry as its UTF-8 form.
    const uint16_t wide[] = {0xC4, 'u', 0xDF, 'e', 'r', 'e', 0};
    TavStringT wideName;
    wideName.AssignUtf16FromUtf8(TavStringT("Äußere"));
    ASSERT_EQ(wideName.GetWidth(), 2);
    ASSERT_EQ(std::memcmp(wideName.Data16(), wide, sizeof(wide)), 0);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByString(dictionary.GetRoot(), wideName, 1), outer);

    // Paths as engine strings, of either width.
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), TavStringT("Äußere|inner|LEAF"), 0),
              leaf);
    // The same path as above fails once case counts, because "inner" and "LEAF" are stored as
    // "Inner" and "Leaf".
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), TavStringT("Äußere|inner|LEAF"), 1),
              nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), TavStringT("Äußere||Inner"), 1),
              nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), TavStringT("Äußere"), 1), outer);
    TavStringT widePath;
    widePath.AssignUtf16FromUtf8(TavStringT("Äußere|Inner|Leaf"));
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), widePath, 1), leaf);
    // More than 32 names are refused.
    TavDictionaryEntry* deep = dictionary.GetRoot();
    TavStringT deepPath;
    // All 33 nested objects really exist and the path names each of them, so the null below can
    // come only from the limit, not from a missing entry. The bar goes in front of every name but
    // the first.
    for (int i = 0; i < 33; ++i) {
        deep = dictionary.AddObject(deep, "d");
        deepPath.AppendCString(i ? "|d" : "d");
    }
    EXPECT_EQ(TavDictionaryEntry::GetEntryFromPathString(dictionary.GetRoot(), deepPath, 1), nullptr);

    TavStringT out;
    // Ignoring case does not fold ä onto Ä, so the first name fails here, while in the next line
    // INNER and leaf match by their ASCII letters.
    EXPECT_EQ(JsonGetStringByKey(dictionary.GetRoot(), &out, TavStringT("äußere|INNER|leaf"), 0), 0);
    EXPECT_EQ(JsonGetStringByKey(dictionary.GetRoot(), &out, TavStringT("Äußere|INNER|leaf"), 0), 1);
    EXPECT_STREQ(out.CStr(), "wert ü");
    // Six characters, though ü takes two bytes and the text is seven bytes long.
    EXPECT_EQ(out.GetCharCount(), 6u);
    // An object entry has no string value, so asking for one answers 0.
    EXPECT_EQ(TavDictionaryEntry::GetString(inner, &out), 0);

    // A wide value is kept as UTF-8.
    TavDictionaryEntry::SetString(leaf, wideName);
    EXPECT_STREQ(leaf->stringValue->CStr(), "Äußere");
    EXPECT_EQ(leaf->stringValue->GetWidth(), 1);

    // Text held in an engine string loads like bytes.
    TavDictionary loaded;
    ASSERT_EQ(loaded.LoadFromString(TavStringT(R"({"k":"v"})"), nullptr), 1);
    // An empty string is not a JSON document, so loading it fails.
    EXPECT_EQ(loaded.LoadFromString(TavStringT(), nullptr), 0);
    TavStringT text;
    loaded.WriteToString(&text, nullptr, 1);
    EXPECT_STREQ(text.CStr(), R"({"k":"v"})");
}

using TavDictionaryFileTest = TavFileSystemFixture;

// Stands in for an encoder and a decoder at once: reversing twice gives the input back, so Save
// and Load can take the same function. The buffer it hands out comes from new[] and passes to the
// caller, which must release it through FreeReversed.
int32_t Reverse(const void* data, int32_t size, void** out, int32_t* outSize, void*, void*)
{
    char* copy = new char[size];
    for (int32_t i = 0; i < size; ++i)
        copy[i] = static_cast<const char*>(data)[size - 1 - i];
    *out = copy;
    *outSize = size;
    return 1;
}

// Uses delete[] to match the new[] in Reverse; the size is not needed for that.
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
        // The plain file is loaded without a decoder, although the release function is passed in
        // both rounds.
        ASSERT_EQ(back.Load(encoded ? "DOCUMENTS:d.enc" : "DOCUMENTS:d.json", nullptr, encoded ? Reverse : nullptr,
                            FreeReversed, nullptr, nullptr),
                  1);
        TavStringT a;
        TavStringT b;
        dictionary.WriteToString(&a, nullptr, 1);
        back.WriteToString(&b, nullptr, 1);
        EXPECT_STREQ(a.CStr(), b.CStr());
    }
    // The text breaks off after the colon, so parsing fails partway through an object.
    WriteDisk("docs/bad.json", "{\"a\":");
    TavDictionary untouched;
    untouched.AddInt(nullptr, "keep", 1);
    // A failed load must leave the dictionary as it was. That holds for a broken file as for one
    // that is not there, and the text below shows "keep" still in place.
    EXPECT_EQ(untouched.Load("DOCUMENTS:bad.json", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(untouched.Load("DOCUMENTS:none.json", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    TavStringT text;
    untouched.WriteToString(&text, nullptr, 1);
    EXPECT_STREQ(text.CStr(), "{\"keep\":1}");
}

} // namespace

namespace {

TEST(TavDictionaryTest, EmptyKeysKeepTheirQuotes)
{
    // An empty name inside an object is a real key and must be written as "" with its colon. Only
    // array elements go without a name, so the writer cannot decide by an empty name alone.
    const char* text = R"({"":0,"a":{"":[1,{"":""}]}})";
    TavDictionary dictionary;
    ASSERT_EQ(dictionary.LoadFromString(text, std::strlen(text), nullptr), 1);
    for (int compact = 0; compact < 2; ++compact) {
        TavStringT written;
        dictionary.WriteToString(&written, nullptr, compact);
        // Only the compact form can equal the source text; the pretty form has added white space
        // and is checked by loading it and writing it compactly.
        if (compact) {
            EXPECT_STREQ(written.CStr(), text);
        }
        TavDictionary back;
        ASSERT_EQ(back.LoadFromString(written, nullptr), 1) << written.CStr();
        TavStringT again;
        back.WriteToString(&again, nullptr, 1);
        EXPECT_STREQ(again.CStr(), text);
    }
}

TEST(TavDictionaryTest, DocumentsDeeperThanTheLimitAreRefused)
{
    TavDictionary dictionary;
    dictionary.AddInt(nullptr, "kept", 1);
    // The brackets are balanced, so the text is valid JSON apart from its depth. The refusal has
    // to come from the nesting limit, before a walk that recurses per level runs out of stack.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(dictionary.LoadFromString(deep.data(), deep.size(), nullptr), 0);
    TavStringT written;
    dictionary.WriteToString(&written, nullptr, 1);
    // The entry added beforehand survives, so a refused text does not clear the dictionary.
    EXPECT_STREQ(written.CStr(), "{\"kept\":1}");
}

} // namespace

#include "TavThread.h"

#include <pthread.h>

namespace {

// The deepest document the reader lets through is read, imported, written
// and freed on a thread with a worker's stack (the walks recurse per level).
void* ReadWriteAndFreeTheDeepest(void* result)
{
    std::string text;
    // kMaxNesting - 1 objects plus the innermost array make exactly kMaxNesting levels, the most
    // the reader accepts.
    for (int i = 0; i < TavJSON::kMaxNesting - 1; ++i)
        text += "{\"k\":";
    text += "[1]";
    for (int i = 0; i < TavJSON::kMaxNesting - 1; ++i)
        text += "}";
    bool ok = false;
    {
        // Declared in an inner block so that the whole tree is freed on this thread's stack before
        // the result is stored.
        TavDictionary dictionary;
        if (dictionary.LoadFromString(text.data(), text.size(), nullptr) == 1) {
            TavStringT pretty;
            dictionary.WriteToString(&pretty, nullptr, 0);
            TavStringT compact;
            dictionary.WriteToString(&compact, nullptr, 1);
            TavJSON json;
            // The source has no white space, so the compact text must have exactly its length and
            // the pretty text must be longer. Parsing the compact text again and writing it from
            // the parser's own tree covers the second writer at the same depth.
            ok = compact.GetLength() == text.size() && json.Parse(compact.CStr(), compact.GetLength()) == 1 &&
                 pretty.GetLength() > text.size();
            TavStringT again;
            ok = ok && TavJSON::WriteToString(json.GetRoot(), &again) == 1 && again.GetLength() == text.size();
        }
    }
    *static_cast<bool*>(result) = ok;
    return nullptr;
}

// The worker makes no assertions itself; it reports through ok, which lives on this stack. The
// join must therefore come before ok is read and before this function ends.
TEST(TavDictionaryTest, TheDeepestAllowedDocumentFitsAWorkerStack)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // Gives the thread the stack size that TavThread uses, since a larger default could hide a
    // walk that needs too much.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, TavThread::kStackSize), 0);
    bool ok = false;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, ReadWriteAndFreeTheDeepest, &ok), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(ok);
}

} // namespace
