/*
 * Exercises a JSON reader, its path-based typed getters and its writer, mostly by parsing text,
 * writing the tree out and parsing the result again. Parse takes a pointer and a byte count and
 * returns 1 or 0; after a success the tree hangs from GetRoot and is read through the static
 * getters or directly through its count, keys and values. A refused parse does not replace a
 * document read earlier, so a null root is expected only from objects that have read nothing
 * successfully. Later tests cover the nesting limit, memory use, the allocation callbacks and
 * seeded random damage, which is also fed to the dictionary loader.
 */
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TavJSONTest, ParseFailures)
{
    TavJSON json;
    EXPECT_EQ(json.Parse("", 0), 0);
    EXPECT_EQ(json.Parse(nullptr, 5), 0);
    for (const char* bad : {"{", "{\"a\":}", "[1,]", "tru", "{\"a\" 1}", "\"unterminated", "[1] [2]"}) {
        // One object is reused for the whole list, and its root stays null because none of these
        // texts has parsed. The last text is refused for content after a complete value.
        EXPECT_EQ(json.Parse(bad, std::strlen(bad)), 0) << bad;
        EXPECT_EQ(json.GetRoot(), nullptr) << bad;
    }
    // The text need not be terminated: only the given bytes are parsed.
    const char text[] = {'[', '1', ']', 'x'};
    // With length 3 the x is outside the input. Counting it would make it trailing content, which
    // is refused.
    EXPECT_EQ(json.Parse(text, 3), 1);
}

TEST(TavJSONTest, CommentsOnlyWhenAsked)
{
    const std::string text = "{ // line\n \"a\" : /* block */ 1 }";
    TavJSON json;
    // Comments are an opt-in flag on the call, so the same text fails here and parses on the next
    // line.
    EXPECT_EQ(json.Parse(text.data(), text.size()), 0);
    ASSERT_EQ(json.Parse(text.data(), text.size(), TavJSON::kAllowComments), 1);
    int32_t a = 0;
    EXPECT_EQ(TavJSON::GetIntByName(json.GetRoot(), &a, "a"), 1);
    EXPECT_EQ(a, 1);
    const std::string open = "{ \"a\" : 1 /* never closed";
    EXPECT_EQ(json.Parse(open.data(), open.size(), TavJSON::kAllowComments), 0);
}

// A path is an array of key names ended by nullptr, followed from the given value down through
// nested objects. Getters return 1 and fill the output on success, or 0 on a missing key or a
// value of an unsuitable type.
TEST(TavJSONTest, TypedGettersAlongPaths)
{
    const char* text = R"({"a":{"b":{"n":2,"f":2.5,"big":5000000000,"s":"hi","t":true,"one":1,
        "v3":[1,2,3],"v4":[1,2,3,4],"vs":[1,"x",3],"arr":[{"k":1}]}}})";
    TavJSON json;
    ASSERT_EQ(json.Parse(text, std::strlen(text)), 1);
    const TavJSONValue* root = json.GetRoot();
    const char* n[] = {"a", "b", "n", nullptr};
    const char* f[] = {"a", "b", "f", nullptr};
    const char* big[] = {"a", "b", "big", nullptr};
    const char* s[] = {"a", "b", "s", nullptr};
    const char* t[] = {"a", "b", "t", nullptr};
    const char* one[] = {"a", "b", "one", nullptr};
    const char* v3[] = {"a", "b", "v3", nullptr};
    const char* v4[] = {"a", "b", "v4", nullptr};
    const char* vs[] = {"a", "b", "vs", nullptr};
    const char* throughArray[] = {"a", "b", "arr", "k", nullptr};
    const char* missing[] = {"a", "x", nullptr};

    float fv = -1.0f;
    EXPECT_EQ(TavJSON::GetFloat(root, &fv, n), 1);
    EXPECT_EQ(fv, 2.0f);
    int32_t iv = -1;
    EXPECT_EQ(TavJSON::GetInt(root, &iv, f), 1);
    EXPECT_EQ(iv, 2); // the value truncated, not a reading of the text
    EXPECT_EQ(TavJSON::GetInt(root, &iv, big), 1);
    // Integers too wide for 32 bits keep their low half: 5000000000 - 4294967296 = 705032704. Use
    // GetInt64 where the full value matters.
    EXPECT_EQ(iv, static_cast<int32_t>(5000000000LL & 0xFFFFFFFF));
    int64_t wide = 0;
    EXPECT_EQ(TavJSON::GetInt64(root, &wide, big), 1);
    EXPECT_EQ(wide, 5000000000LL);
    TavStringT sv;
    EXPECT_EQ(TavJSON::GetString(root, &sv, s), 1);
    EXPECT_STREQ(sv.CStr(), "hi");
    EXPECT_EQ(sv.GetCharCount(), 2u);
    // Numbers are not turned into text, and below the number 1 is not accepted as a bool.
    // Conversion happens only between the numeric getters.
    EXPECT_EQ(TavJSON::GetString(root, &sv, n), 0);
    bool bv = false;
    EXPECT_EQ(TavJSON::GetBool(root, &bv, t), 1);
    EXPECT_TRUE(bv);
    EXPECT_EQ(TavJSON::GetBool(root, &bv, one), 0);
    float vec[4] = {};
    EXPECT_EQ(TavJSON::GetVector3(root, vec, v3), 1);
    EXPECT_EQ(vec[2], 3.0f);
    // The array length must match exactly: four elements are refused as a vector of three, and
    // three elements with a string among them are refused too.
    EXPECT_EQ(TavJSON::GetVector3(root, vec, v4), 0);
    EXPECT_EQ(TavJSON::GetVector3(root, vec, vs), 0);
    EXPECT_EQ(TavJSON::GetColour(root, vec, v4), 1);
    EXPECT_EQ(vec[3], 4.0f);
    // Paths step through object keys, so "k" is not looked up inside the elements of the array
    // "arr".
    EXPECT_EQ(TavJSON::GetInt(root, &iv, throughArray), 0);
    EXPECT_EQ(TavJSON::GetInt(root, &iv, missing), 0);
    const TavJSONValue* object = nullptr;
    const char* ab[] = {"a", "b", nullptr};
    ASSERT_EQ(TavJSON::GetObject(root, &object, ab), 1);
    // The ByName form takes one key of the given object, which saves building a path array when
    // the parent is already at hand.
    EXPECT_EQ(TavJSON::GetIntByName(object, &iv, "n"), 1);
    EXPECT_EQ(iv, 2);
}

TEST(TavJSONTest, WriterKeepsNumberSpellingAndEscapes)
{
    const char* text = "{ \"a\" : [ 1.50 , true , null ] ,\n \"s\" : \"x/y\" , \"k\\\"\\\\\" : -0 }";
    TavJSON json;
    ASSERT_EQ(json.Parse(text, std::strlen(text)), 1);
    // Starting with text in the output shows that WriteToString replaces the contents and does not
    // append.
    TavStringT out("left over");
    ASSERT_EQ(TavJSON::WriteToString(json.GetRoot(), &out), 1);
    // Numbers come back as they were spelled, so 1.50 keeps its zero and -0 its sign. Spaces
    // between tokens are dropped, and a plain slash is written as \/.
    EXPECT_STREQ(out.CStr(), R"({"a":[1.50,true,null],"s":"x\/y","k\"\\":-0})");
}

TEST(TavJSONTest, HostileStringsAndNumbersRoundTrip)
{
    std::string hostile = "quote\" backslash\\ slash/ tab\t nl\n cr\r bell\x07 nul-free\x01\x1f del\x7f é 漢字 😀";
    TavStringT text("{");
    // AppendEscaped supplies the surrounding quotes itself, so the pieces around it add only the
    // brace, colon, brackets and commas.
    TavJSON::AppendEscaped(&text, hostile.data(), hostile.size());
    text.AppendCString(":[");
    TavJSON::AppendEscaped(&text, hostile.data(), hostile.size());
    text.AppendCString(",0.1,1e-300,1e300,-2.5e-7]}");
    TavJSON first;
    ASSERT_EQ(first.Parse(text.CStr(), text.GetLength()), 1) << text.CStr();
    TavStringT written;
    ASSERT_EQ(TavJSON::WriteToString(first.GetRoot(), &written), 1);
    TavJSON second;
    ASSERT_EQ(second.Parse(written.CStr(), written.GetLength()), 1) << written.CStr();
    const TavJSONValue* root = second.GetRoot();
    ASSERT_EQ(root->count, 1u);
    // Building a std::string from the pointer stops at the first NUL, so this comparison works
    // because the sample text contains none.
    EXPECT_EQ(std::string(root->keys[0]), hostile);
    const TavJSONValue* array = root->values[0];
    ASSERT_EQ(array->count, 5u);
    EXPECT_EQ(std::string(array->values[0]->string), hostile);
    const double expected[] = {0.1, 1e-300, 1e300, -2.5e-7};
    for (int i = 0; i < 4; ++i) {
        // A null path means the value itself, which is how array elements are read. The match is
        // exact, not approximate, because the writer keeps the spelling of a number.
        double d = 0;
        ASSERT_EQ(TavJSON::GetDouble(array->values[i + 1], &d, nullptr), 1);
        EXPECT_EQ(d, expected[i]);
    }
}

// Texts are NUL-terminated: a string or key holding U+0000 would be cut
// short without a word, so the document is refused and says why.
TEST(TavJSONTest, EscapedNulInAStringOrKeyIsRefused)
{
    for (const char* text : {R"(["a\u0000b"])", R"({"a\u0000b": 1})", R"(["\u0000"])", R"({"k": ["x", "y\u0000"]})"}) {
        TavJSON json;
        EXPECT_EQ(json.Parse(text, std::strlen(text)), 0) << text;
        EXPECT_EQ(json.GetRoot(), nullptr) << text;
        EXPECT_NE(std::strstr(json.GetError(), "U+0000"), nullptr) << text << ": " << json.GetError();
    }
    // Other control characters are kept whole.
    const char* kept = R"(["a\u0001b"])";
    TavJSON json;
    ASSERT_EQ(json.Parse(kept, std::strlen(kept)), 1);
    // The literal is split because a hex escape takes as many hex digits as follow: "\x01b" would
    // be the single character 0x1b.
    EXPECT_EQ(std::string(json.GetRoot()->values[0]->string), std::string("a\x01" "b"));
}

// A number can be valid JSON and still have no usable reading. Here 1e400 is too large for a
// double, so its flags are 0, yet the document parses and the other elements are readable.
TEST(TavJSONTest, NumberReadings)
{
    const char* text = "[5, 5.5, 1e400, -9223372036854775808, 9223372036854775808]";
    TavJSON json;
    ASSERT_EQ(json.Parse(text, std::strlen(text)), 1);
    const TavJSONValue* a = json.GetRoot();
    EXPECT_EQ(a->values[0]->numberFlags, 3u);
    EXPECT_EQ(a->values[1]->numberFlags, static_cast<uint32_t>(TavJSONValue::kDoubleValid));
    EXPECT_EQ(a->values[2]->numberFlags, 0u);
    // The lowest 64-bit integer is still read exactly. The next element, 2^63, is one above the
    // highest, so it is available as a double only.
    EXPECT_EQ(a->values[3]->integer, INT64_MIN);
    EXPECT_EQ(a->values[4]->numberFlags, static_cast<uint32_t>(TavJSONValue::kDoubleValid));
    int32_t i = 7;
    EXPECT_EQ(TavJSON::GetInt(a->values[2], &i, nullptr), 0);
    // A failed getter leaves the output alone, so a caller can preset a default, as 7 is here.
    EXPECT_EQ(i, 7);
    float f = 0;
    EXPECT_EQ(TavJSON::GetFloat(a->values[2], &f, nullptr), 0);
}

TEST(TavJSONTest, StringFormsAndLongDocuments)
{
    // A document large enough that the parser grows its own buffers and the
    // writer grows its output many times over.
    TavStringT text("[");
    for (int i = 0; i < 5000; ++i) {
        if (i)
            text.AppendCString(",");
        text.AppendCString("{\"k\":\"v\\/\",\"n\":12.50}");
    }
    text.AppendCString("]");
    TavJSON json;
    ASSERT_EQ(json.Parse(text.CStr(), text.GetLength()), 1);
    ASSERT_EQ(json.GetRoot()->count, 5000u);
    TavStringT out;
    ASSERT_EQ(TavJSON::WriteToString(json.GetRoot(), &out), 1);
    // The source is already in the writer's own form, with no spaces and with \/ for a slash, so
    // the output can be compared with it directly.
    EXPECT_EQ(out, text);
    EXPECT_EQ(out.GetCharCount(), out.GetLength());

    // The one-key string getter, in both string forms.
    const TavJSONValue* first = json.GetRoot()->values[0];
    TavStringT engine;
    std::string standard;
    EXPECT_EQ(TavJSON::GetStringByName(first, &engine, "k"), 1);
    EXPECT_EQ(TavJSON::GetStringByName(first, &standard, "k"), 1);
    EXPECT_STREQ(engine.CStr(), "v/");
    EXPECT_EQ(standard, "v/");
    // The value under "n" is a number, so the string getter refuses it and the earlier result "v/"
    // survives.
    EXPECT_EQ(TavJSON::GetStringByName(first, &engine, "n"), 0);
    EXPECT_STREQ(engine.CStr(), "v/");
}

// Documents are kept for the program's life (an object spec each): a small
// one holds room for about its tree, not a large block. Each reads whole.
TEST(TavJSONTest, ADocumentHoldsRoomForAboutItsTree)
{
    // The limits are upper bounds with slack, not exact sizes, so small changes to the tree layout
    // do not break the test.
    const struct {
        const char* what;
        std::string text;
        size_t atMost;
    } cases[] = {
        {"an empty object", "{}", 1024},
        {"an object spec",
         "{\n  \"PHYSICS_PATH\": \"Media/Objects/Log/Log_Physics.json\",\n"
         "  \"PHYSICS_DATA\": {\"Log\": {\"Density\": 70, \"AngularDamping\": 0.8, \"Touchable\": true}},\n"
         "  \"GROUPS\": [\"Log\"],\n  \"FactoryType\": \"Fluff\",\n"
         "  \"RENDERABLE_DATA\": {\"Effects\": [{\"Name\": \"LogTint\", \"DiffuseColours\": "
         "[[0.55, 0.8, 1.6, 1], [1.6, 0.6, 0.5, 1], [0.6, 1.5, 0.6, 1]]}]},\n"
         "  \"SHOPPING_DATA\": {\"category\": \"Fun\", \"id\": \"log_wooden\", \"repairable\": false}\n}\n",
         8 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TavJSON json;
        ASSERT_EQ(json.Parse(c.text.data(), c.text.size()), 1);
        EXPECT_GT(json.GetReservedBytes(), 0u);
        EXPECT_LE(json.GetReservedBytes(), c.atMost);
        TavStringT out;
        ASSERT_EQ(TavJSON::WriteToString(json.GetRoot(), &out), 1);
        TavJSON again;
        ASSERT_EQ(again.Parse(out.CStr(), out.GetLength()), 1);
        TavStringT twice;
        ASSERT_EQ(TavJSON::WriteToString(again.GetRoot(), &twice), 1);
        // The two written forms are compared with each other because the source contains spaces
        // and line breaks that the writer drops.
        EXPECT_EQ(twice, out);
    }
    TavJSON none;
    // Nothing is reserved until a parse needs it.
    EXPECT_EQ(none.GetReservedBytes(), 0u);
}

TEST(TavJSONTest, ReallocationKeepsTheOldContents)
{
    // The allocation callbacks take a context pointer first, passed as null throughout.
    // Reallocation takes over the old block, so only the newest pointer is used or freed
    // afterwards.
    auto* block = static_cast<char*>(TavJSON::AllocateFunction(nullptr, 8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "1234567", 8);
    auto* grown = static_cast<char*>(TavJSON::ReallocateFunction(nullptr, block, 100));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "1234567");
    auto* shrunk = static_cast<char*>(TavJSON::ReallocateFunction(nullptr, grown, 3));
    ASSERT_NE(shrunk, nullptr);
    // The three remaining bytes have no terminator, so they are compared by count and not as a
    // string.
    EXPECT_EQ(std::memcmp(shrunk, "123", 3), 0);
    TavJSON::FreeFunction(nullptr, shrunk);
    TavJSON::FreeFunction(nullptr, nullptr);
    // Reallocating a null block acts as a plain allocation, and freeing null, as above, is
    // accepted.
    auto* fresh = static_cast<char*>(TavJSON::ReallocateFunction(nullptr, nullptr, 4));
    ASSERT_NE(fresh, nullptr);
    TavJSON::FreeFunction(nullptr, fresh);
    EXPECT_STREQ(TavJSON::GetMemoryId()->GetName(), "TavJSON");
}

} // namespace

namespace {

// Repeats open, then places inner once, then repeats close: two levels of "[" and "]" around "1"
// give "[[1]]". An open string may itself hold several nesting levels, so levels counts repeats,
// not depth.
std::string Nested(size_t levels, const char* open, const char* close, const char* inner)
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < levels; ++i)
        text += close;
    return text;
}

TEST(TavJSONTest, NestingDeeperThanTheLimitIsRefused)
{
    const struct {
        const char* open;
        const char* close;
        const char* inner;
    } forms[] = {{"[", "]", "1"}, {"{\"k\":", "}", "null"}, {"[{\"a\":", "}]", "[]"}};
    for (const auto& form : forms) {
        TavJSON json;
        // The mixed form opens an array and an object per repeat, and its innermost "[]" adds a
        // level. With a limit of 512, (512 - 1) / 2 gives 255 repeats, 511 levels in total; one
        // more repeat makes 513.
        const size_t perLevel = std::strcmp(form.open, "[{\"a\":") == 0 ? 2 : 1;
        const size_t inner = std::strcmp(form.inner, "[]") == 0 ? 1 : 0;
        // Exactly at the limit: read, written and read back.
        const std::string deepest = Nested((TavJSON::kMaxNesting - inner) / perLevel, form.open, form.close, form.inner);
        ASSERT_EQ(json.Parse(deepest.data(), deepest.size()), 1) << form.open;
        TavStringT written;
        ASSERT_EQ(TavJSON::WriteToString(json.GetRoot(), &written), 1);
        EXPECT_EQ(std::string(written.CStr()), deepest);
        // One level more is refused with a clear message and keeps the old document.
        const std::string deeper = Nested((TavJSON::kMaxNesting - inner) / perLevel + 1, form.open, form.close,
                                          form.inner);
        EXPECT_EQ(json.Parse(deeper.data(), deeper.size()), 0) << form.open;
        EXPECT_STREQ(json.GetError(), "nested deeper than 512 levels");
        // The same object read the deepest accepted text just before, and the refusal leaves that
        // tree in place.
        EXPECT_NE(json.GetRoot(), nullptr);
    }
    // Far deeper documents, open or closed, are refused without exhausting the stack.
    for (const std::string& text : {std::string(300000, '['), Nested(100000, "[", "]", "")}) {
        // A new object for each text, so that a null root shows nothing was built from it.
        TavJSON json;
        EXPECT_EQ(json.Parse(text.data(), text.size()), 0);
        EXPECT_EQ(json.GetRoot(), nullptr);
    }
}

} // namespace

#include "TavDictionary.h"

namespace {

// Damaged and hostile variants of a few documents, made from a fixed seed so
// every run sees the same cases: every truncation, random byte changes,
// inserted and removed brackets, deep nesting. Whatever the reader accepts
// must write out and read back to the same text; whatever it refuses leaves
// no document.
TEST(TavJSONTest, MutatedDocumentsAreReadOrRefusedCleanly)
{
    const std::string seeds[] = {
        R"({"name":"Tumbo","level":12,"pos":[1.5,-2,3e2],"flags":{"a":true,"b":false,"c":null},"":""})",
        R"([{"k":"\u00e9\n\"x\""},[],{},[[[[1]]]],-0,12345678901234567890,"\ud83d\ude00"])",
        R"({"a":{"b":{"c":{"d":[1,2,{"e":"f"}]}}}})",
    };
    // A small linear congruential generator replaces the library's random facilities, so the
    // sequence is the same on every platform. Its low bits repeat with short periods, hence the
    // shift by 8 before use.
    uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const char kBytes[] = "{}[]\",:\\0123456789.eE+-tfnul \n\x01\x7f\xff";
    int32_t accepted = 0;
    // ASSERT macros return from the lambda only: a failure ends the check of that one text, and
    // the loops below go on with the next.
    auto check = [&accepted](const std::string& text) {
        TavJSON json;
        const int32_t parsed = json.Parse(text.data(), text.size());
        if (!parsed) {
            EXPECT_EQ(json.GetRoot(), nullptr);
        } else {
            ++accepted;
            TavStringT once;
            ASSERT_EQ(TavJSON::WriteToString(json.GetRoot(), &once), 1);
            TavJSON back;
            ASSERT_EQ(back.Parse(once.CStr(), once.GetLength()), 1) << once.CStr();
            TavStringT twice;
            ASSERT_EQ(TavJSON::WriteToString(back.GetRoot(), &twice), 1);
            // The first written form is the reference, not the input, since damaged text that
            // still parses may hold spacing the writer does not reproduce.
            EXPECT_STREQ(once.CStr(), twice.CStr());
        }
        // The dictionary loader gets the same text whether or not the JSON reader took it. Its
        // verdict is not compared with the reader's; it only has to reproduce its own output.
        TavDictionary dictionary;
        const int32_t loaded = dictionary.LoadFromString(text.data(), text.size(), nullptr);
        if (loaded) {
            TavStringT written;
            dictionary.WriteToString(&written, nullptr, 1);
            TavDictionary back;
            ASSERT_EQ(back.LoadFromString(written, nullptr), 1) << written.CStr();
            TavStringT again;
            back.WriteToString(&again, nullptr, 1);
            EXPECT_STREQ(written.CStr(), again.CStr());
        }
    };
    for (const std::string& seed : seeds) {
        check(seed);
        // Cuts run from the empty text to one byte short of the whole.
        for (size_t cut = 0; cut < seed.size(); ++cut)
            check(seed.substr(0, cut));
        for (int round = 0; round < 400; ++round) {
            std::string text = seed;
            const uint32_t changes = 1 + next() % 4;
            // Erasures can shrink the text to nothing, and the emptiness test keeps the modulo
            // below from dividing by zero.
            for (uint32_t c = 0; c < changes && !text.empty(); ++c) {
                const size_t at = next() % text.size();
                // The -1 leaves out the literal's terminator. A byte is drawn even when the change
                // turns out to be an erasure, so each change uses three numbers.
                const char byte = kBytes[next() % (sizeof(kBytes) - 1)];
                switch (next() % 3) {
                case 0: text[at] = byte; break;
                case 1: text.insert(at, 1, byte); break;
                default: text.erase(at, 1); break;
                }
            }
            check(text);
        }
        // The seed wrapped in many levels, opened only or closed too.
        const size_t levels = 100 + next() % 1000;
        check(std::string(levels, '[') + seed + std::string(levels, ']'));
        check(std::string(levels, '[') + seed);
    }
    // Some variants are still JSON, so both paths were exercised.
    EXPECT_GT(accepted, 0);
}

} // namespace
