/*
 * Checks a growing list of name and value pairs: its capacity steps, lookup by name, assignment
 * and reuse after its storage is freed. Contents flattens a list to "name=value" texts, so one
 * comparison covers count, order and values.
 */
#include "StringPairList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Contents(const StringPairList& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(std::string(list[i].name.CStr()) + "=" + list[i].value.CStr());
    return out;
}

TEST(StringPairList, AppendingGrowsByHalfTheCapacity)
{
    StringPairList list;
    EXPECT_EQ(list.GetCapacity(), 0u);
    // A full list grows by half its capacity but by at least one, so it goes 0, 1, 2, 3, 4, then 4
    // + 2 = 6, 6 + 3 = 9, 9 + 4 = 13 and 13 + 6 = 19.
    const uint32_t expected[] = {1, 2, 3, 4, 6, 6, 9, 9, 9, 13, 13, 13, 13, 19};
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        list.Add(("n" + std::to_string(i)).c_str(), "v");
        EXPECT_EQ(list.GetCapacity(), expected[i]) << "after " << i + 1 << " pairs";
    }
    EXPECT_EQ(list.GetCount(), 14u);
    // Growing copied the pairs, in order.
    EXPECT_EQ(Contents(list).front(), "n0=v");
    EXPECT_EQ(Contents(list).back(), "n13=v");
}

TEST(StringPairList, FindTakesTheFirstOfARepeatedNameAndRespectsCase)
{
    StringPairList list;
    EXPECT_EQ(list.Find("type"), nullptr);
    list.Add("type", "first");
    list.Add("level", "3");
    list.Add("type", "second");
    ASSERT_NE(list.Find("type"), nullptr);
    EXPECT_STREQ(list.Find("type")->CStr(), "first");
    EXPECT_EQ(list.Find("Type"), nullptr);
    EXPECT_EQ(list.Find("TYPE"), nullptr);
    // The beginning of a stored name is no match.
    EXPECT_EQ(list.Find("typ"), nullptr);
}

TEST(StringPairList, AssignmentReplacesThePairsAndSelfAssignmentKeepsThem)
{
    StringPairList three;
    three.Add("a", "1");
    three.Add("b", "2");
    three.Add("c", "3");
    // The target starts out longer than the source, so old pairs left at its end would show up.
    StringPairList five;
    for (const char* name : {"v", "w", "x", "y", "z"})
        five.Add(name, "old");
    five = three;
    EXPECT_EQ(Contents(five), (std::vector<std::string>{"a=1", "b=2", "c=3"}));
    // The copies own their strings: changing the source leaves them alone.
    three.FreeStorage();
    EXPECT_EQ(Contents(five), (std::vector<std::string>{"a=1", "b=2", "c=3"}));

    // Both sides are the same object here; an assignment that freed its target before copying
    // would lose the pairs.
    StringPairList& same = five;
    five = same;
    EXPECT_EQ(Contents(five), (std::vector<std::string>{"a=1", "b=2", "c=3"}));
}

TEST(StringPairList, FreeStorageEmptiesAndTheListStaysUsable)
{
    StringPairList list;
    list.Add("a", "1");
    list.FreeStorage();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 0u);
    list.Add("b", "2");
    EXPECT_EQ(Contents(list), std::vector<std::string>{"b=2"});
}

} // namespace
