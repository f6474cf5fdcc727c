#include "NameIdCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A name table that counts its look-ups: a name's id is its length, a
// name starting with "missing" has none.
struct CountingTable {
    std::map<std::string, int> lookups;
    uint32_t operator()(const char* name)
    {
        ++lookups[name];
        return std::strncmp(name, "missing", 7) == 0 ? 0xFFFFu : static_cast<uint32_t>(std::strlen(name));
    }
};

TEST(NameIdCache, EachNameIsLookedUpOnceAndAnsweredAlikeAfter)
{
    // The first two names are equally long and share the id 23, so it is the counts per name that
    // show each was looked up for itself.
    static const char* const kNames[] = {"ControlParameters|EyeUD", "ControlParameters|EyeLR",
                                         "ControlParameters|LookWeight", "missing node"};
    NameIdCache cache;
    CountingTable table;
    for (int frame = 0; frame < 5; ++frame)
        for (const char* name : kNames) {
            const uint32_t expected = name[0] == 'm' ? 0xFFFFu : static_cast<uint32_t>(std::strlen(name));
            EXPECT_EQ(cache.Find(name, [&](const char* n) { return table(n); }), expected) << name;
        }
    // The missing name counts too: its 0xFFFF answer is kept like any other and not asked for
    // again.
    for (const char* name : kNames)
        EXPECT_EQ(table.lookups[name], 1) << name;
}

TEST(NameIdCache, ABufferReusedForAnotherNameIsLookedUpAgain)
{
    NameIdCache cache;
    CountingTable table;
    char buffer[64] = "ControlParameters|Blink";
    // Find gets the same address every time. A cache that compared only pointers would still
    // answer 23 for the second name, whose id is 29.
    auto find = [&] { return cache.Find(buffer, [&](const char* n) { return table(n); }); };
    EXPECT_EQ(find(), std::strlen("ControlParameters|Blink"));
    EXPECT_EQ(find(), std::strlen("ControlParameters|Blink"));
    std::strcpy(buffer, "ControlParameters|LookFreedom");
    EXPECT_EQ(find(), std::strlen("ControlParameters|LookFreedom"));
    EXPECT_EQ(find(), std::strlen("ControlParameters|LookFreedom"));
    EXPECT_EQ(table.lookups["ControlParameters|Blink"], 1);
    EXPECT_EQ(table.lookups["ControlParameters|LookFreedom"], 1);
}

TEST(NameIdCache, LongNamesAndNamesPastTheSlotsAreLookedUpEveryTime)
{
    NameIdCache cache;
    CountingTable table;
    // One character past the longest name a slot takes, so three calls mean three look-ups.
    const std::string longName(NameIdCache::kMaxNameLength + 1, 'x');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.Find(longName.c_str(), [&](const char* n) { return table(n); }), longName.size());
    EXPECT_EQ(table.lookups[longName], 3);

    // More distinct names than slots: every one still gets its own id.
    std::vector<std::string> names;
    for (size_t i = 0; i < NameIdCache::kSlots + 8; ++i) {
        char text[32];
        std::snprintf(text, sizeof(text), "node%zu", i * 1000);
        names.emplace_back(text);
    }
    // On the second pass a name held in a slot stays at one look-up, while a name without one
    // reaches two.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& name : names)
            EXPECT_EQ(cache.Find(name.c_str(), [&](const char* n) { return table(n); }), name.size()) << name;
    size_t cached = 0;
    for (const std::string& name : names)
        cached += table.lookups[name] == 1 ? 1 : 0;
    // Every slot is filled and keeps its name: were slots handed over to later names, fewer would
    // remain at one look-up.
    EXPECT_EQ(cached, NameIdCache::kSlots);
}

} // namespace
