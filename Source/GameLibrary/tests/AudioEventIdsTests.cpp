/*
 * Checks the table of audio event identifiers against the parallel table of names, entry by entry,
 * and fixes its size and both ends so that a changed order or a dropped entry shows up.
 */
#include "Audio/AudioEventIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(AudioEventIdsTest, EveryIdIsTheHashOfItsNameInTheFixedOrder)
{
    const TavHashId* const* ids = AudioEventIds::GetAll();
    std::set<uint32_t> distinct;
    for (int32_t i = 0; i < AudioEventIds::kCount; ++i) {
        EXPECT_EQ(*ids[i], TavHashId(AudioEventIds::kNames[i])) << AudioEventIds::kNames[i];
        distinct.insert(ids[i]->GetId());
    }
    EXPECT_EQ(AudioEventIds::kCount, 95);
    EXPECT_STREQ(AudioEventIds::kNames[0], "Default");
    EXPECT_STREQ(AudioEventIds::kNames[AudioEventIds::kCount - 1], "DUSTINSTANCES");
    // Two constants share "QMPURCHASE"; every other name is its own.
    EXPECT_EQ(AudioEventIds::QMPURCHASE, AudioEventIds::QMPURCHASE2);
    // 95 entries with one shared name leave 94 distinct hashes, which also shows that no two
    // different names collide.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(AudioEventIds::kCount - 1));
    EXPECT_EQ(AudioEventIds::Default, TavHashId("Default"));
}

} // namespace
