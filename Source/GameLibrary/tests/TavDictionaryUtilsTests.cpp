/*
 * The tests build small dictionaries in memory and read them back through TavDictionaryUtils, to
 * fix which type conversions are allowed and what a refused read leaves behind. Checked getters
 * return 1 or 0 and keep the output as it was on failure, while most unchecked ones succeed as
 * soon as the name exists. The last two tests cover writing, where the order of children matters
 * because a lookup by name finds the first match.
 */
#include "TavDictionaryUtils.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(TavDictionaryUtilsTest, IntAndFloatConversionsTable)
{
    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    dictionary.AddFloat(root, "p", 2.9f);
    dictionary.AddFloat(root, "n", -2.9f);
    // This value needs 33 bits, so GetInt keeps the low 32 and gives 5. A float out of range is
    // treated differently: 1e20 stops at INT32_MAX and NaN becomes 0.
    dictionary.AddInt64(root, "big", 0x100000005LL);
    dictionary.AddInt64(root, "seven", 7);
    dictionary.AddFloat(root, "nan", __builtin_nanf(""));
    dictionary.AddFloat(root, "huge", 1e20f);

    struct IntCase {
        const char* name;
        int32_t expected;
    };
    const IntCase ints[] = {{"p", 2}, {"n", -2}, {"big", 5}, {"seven", 7}, {"nan", 0}, {"huge", INT32_MAX}};
    for (const IntCase& c : ints) {
        // No case expects -99, so a getter that returned 1 without writing would be caught.
        int32_t value = -99;
        EXPECT_EQ(TavDictionaryUtils::GetInt(root, c.name, &value), 1) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
    float f = 0.0f;
    EXPECT_EQ(TavDictionaryUtils::GetFloat(root, "seven", &f), 1);
    EXPECT_EQ(f, 7.0f);
    int64_t wide = 0;
    EXPECT_EQ(TavDictionaryUtils::GetInt64(root, "big", &wide), 1);
    EXPECT_EQ(wide, 0x100000005LL);
    // GetInt64 does not convert a float, although GetInt does for the same entry.
    EXPECT_EQ(TavDictionaryUtils::GetInt64(root, "p", &wide), 0);
    int32_t atIndex = 0;
    // Indices follow the order of adding, so 1 is "n", and -2.9 is cut towards zero to -2.
    EXPECT_EQ(TavDictionaryUtils::GetIntAt(root, 1, &atIndex), 1);
    EXPECT_EQ(atIndex, -2);
}

TEST(TavDictionaryUtilsTest, TypedGettersRefuseOtherTypesAndLeaveOutput)
{
    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    dictionary.AddStringUtf8(root, "s", "text");
    dictionary.AddBool(root, "b", true);
    dictionary.AddArray(root, "arr");

    // Each output starts with a value that must still be there after the refused reads.
    int32_t i = 11;
    bool b = false;
    float f = 3.0f;
    TavStringT s("keep");
    EXPECT_EQ(TavDictionaryUtils::GetInt(root, "s", &i), 0);
    EXPECT_EQ(TavDictionaryUtils::GetFloat(root, "b", &f), 0);
    EXPECT_EQ(TavDictionaryUtils::GetBool(root, "s", &b), 0);
    EXPECT_EQ(TavDictionaryUtils::GetString(root, "b", &s), 0);
    EXPECT_EQ(TavDictionaryUtils::GetString(root, "missing", &s), 0);
    EXPECT_EQ(TavDictionaryUtils::GetObject(root, "arr"), nullptr);
    EXPECT_EQ(i, 11);
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(b);
    EXPECT_STREQ(s.CStr(), "keep");
    // A null output is accepted, which lets a caller ask whether a bool of that name exists.
    EXPECT_EQ(TavDictionaryUtils::GetBool(root, "b", nullptr), 1);
    EXPECT_EQ(TavDictionaryUtils::GetString(root, "S", &s), 0); // names are case-sensitive

    // GetStringPtr hands out the string held by the entry, not a copy, so it must not be used once
    // the entry is gone.
    const TavStringT* own = nullptr;
    EXPECT_EQ(TavDictionaryUtils::GetStringPtr(root, "s", &own), 1);
    EXPECT_STREQ(own->CStr(), "text");
    // Copying a string value onto itself succeeds and changes nothing.
    EXPECT_EQ(TavDictionaryUtils::GetString(root, "s", const_cast<TavStringT*>(own)), 1);
    EXPECT_STREQ(own->CStr(), "text");
    EXPECT_EQ(TavDictionaryUtils::GetStringAt(root, 0, &s), 1);
    EXPECT_STREQ(s.CStr(), "text");
}

TEST(TavDictionaryUtilsTest, UncheckedGettersReadTheRawFields)
{
    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    dictionary.AddStringUtf8(root, "s", "text");
    dictionary.AddBool(root, "b", true);
    dictionary.AddFloat(root, "f", -4.5f);

    int32_t i = 99;
    bool b = true;
    TavStringT s;
    // The string entry has no number, yet the call succeeds and overwrites 99 with 0. A result of
    // 1 here means that the name was found, not that the type fits.
    EXPECT_EQ(TavDictionaryUtils::GetIntUnchecked(root, "s", &i), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(TavDictionaryUtils::GetIntUnchecked(root, "f", &i), 1);
    EXPECT_EQ(i, -4);
    // The output starts as true, so false proves that it was written.
    EXPECT_EQ(TavDictionaryUtils::GetBoolUnchecked(root, "s", &b), 1);
    EXPECT_FALSE(b);
    EXPECT_EQ(TavDictionaryUtils::GetBoolUnchecked(root, "b", &b), 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(TavDictionaryUtils::GetStringUnchecked(root, "s", &s), 1);
    EXPECT_STREQ(s.CStr(), "text");
    // Strings are the exception among the unchecked getters: an entry of another type still gives
    // 0.
    EXPECT_EQ(TavDictionaryUtils::GetStringUnchecked(root, "b", &s), 0);
    EXPECT_EQ(TavDictionaryUtils::GetIntUnchecked(root, "missing", &i), 0);
}

TEST(TavDictionaryUtilsTest, GetOrCreateReplacesAChildOfAnotherTypeAtTheEnd)
{
    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    TavDictionaryEntry* array = dictionary.AddArray(root, "x");
    dictionary.AddInt(array, nullptr, 1);
    dictionary.AddInt(root, "after", 2);

    // The array "x" stood before "after". It is removed and the new object is appended, so the
    // order becomes "after", "x" and the array's child is lost.
    TavDictionaryEntry* object = TavDictionaryUtils::GetOrCreateObject(root, "x");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->type, kTavDictionaryObject);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(root, 1), object); // now last
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(root, 2), nullptr);
    EXPECT_EQ(TavDictionaryEntry::IsEmpty(object), 1);
    EXPECT_EQ(TavDictionaryUtils::GetOrCreateObject(root, "x"), object); // kept when it fits
    EXPECT_EQ(TavDictionaryUtils::GetObject(root, "x"), object);
    TavDictionaryEntry* created = TavDictionaryUtils::GetOrCreateArray(root, "list");
    EXPECT_EQ(created->type, kTavDictionaryArray);
}

TEST(TavDictionaryUtilsTest, SettersAppendAndTheFirstOfTwoWins)
{
    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    // SetInt adds an entry instead of overwriting one. The root now holds n = -3 and then n = 8,
    // and reading by name keeps giving -3, so the newer value is reachable by index 1.
    TavDictionaryEntry* first = TavDictionaryUtils::SetInt(root, "n", -3);
    TavDictionaryUtils::SetInt(root, "n", 8);
    EXPECT_EQ(first->type, kTavDictionaryInt);
    EXPECT_EQ(first->intValue, -3); // sign-extended into 64 bits
    int32_t value = 0;
    EXPECT_EQ(TavDictionaryUtils::GetInt(root, "n", &value), 1);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(root, 1)->intValue, 8);
    TavDictionaryUtils::SetBool(root, "flag", true);
    TavDictionaryUtils::SetString(root, "name", TavStringT("abc"));
    bool flag = false;
    TavStringT name;
    EXPECT_EQ(TavDictionaryUtils::GetBool(root, "flag", &flag), 1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(TavDictionaryUtils::GetString(root, "name", &name), 1);
    EXPECT_STREQ(name.CStr(), "abc");
}
