/*
 * Checks that a request starts invalid with -1 for its ids, and that copying or assigning one
 * takes the ids and the whole settings list into separate storage. The requests are built by hand
 * and read back through their getters, without a network.
 */
#include "AnimationRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimationRequest, StartsEmptyAndInvalid)
{
    const AnimationRequest request;
    EXPECT_FALSE(request.IsValid());
    EXPECT_EQ(request.GetRequest(), -1);
    EXPECT_EQ(request.GetStartedFlag(), -1);
    EXPECT_EQ(request.GetFinishedFlag(), -1);
    EXPECT_EQ(request.GetSettings().GetCount(), 0u);
    // Sending an invalid request, or to no network, does nothing.
    request.Send(nullptr);
}

TEST(AnimationRequest, CopiesTakeEverySettingInOrderIntoTheirOwnStorage)
{
    AnimationRequest request;
    request.SetRequest(12);
    request.SetFlags(3, 4);
    // Past the first growths: 1, 2, 3, 4, 6, 9 ...
    for (uint16_t i = 0; i < 10; ++i)
        ASSERT_TRUE(request.AddControlParameter(i, 0.5f * i));
    EXPECT_GE(request.GetSettings().GetCapacity(), 10u);
    const AnimationRequest copy(request);
    AnimationRequest assigned;
    // The target already holds one setting, so assignment has to replace the list: a count of 11
    // below would mean it appended.
    assigned.AddControlParameter(99, 1.0f);
    assigned = request;
    const AnimationRequest* const copies[] = {&copy, &assigned};
    for (const AnimationRequest* r : copies) {
        EXPECT_EQ(r->GetRequest(), 12);
        EXPECT_EQ(r->GetStartedFlag(), 3);
        EXPECT_EQ(r->GetFinishedFlag(), 4);
        ASSERT_EQ(r->GetSettings().GetCount(), 10u);
        // Equal contents behind different pointers: a shared block would let a change to one
        // request show up in the other.
        EXPECT_NE(r->GetSettings().GetData(), request.GetSettings().GetData());
        for (uint16_t i = 0; i < 10; ++i) {
            EXPECT_EQ(r->GetSettings()[i].node, i);
            EXPECT_FLOAT_EQ(r->GetSettings()[i].value, 0.5f * i);
        }
    }
}

TEST(AnimationRequest, CopyingARequestWithoutSettingsGivesAnEmptyListOfItsOwn)
{
    AnimationRequest request;
    request.SetRequest(5);
    const AnimationRequest copy(request);
    EXPECT_EQ(copy.GetSettings().GetCount(), 0u);
    // An empty copy has no block, yet keeps an allocator for a later add.
    EXPECT_EQ(copy.GetSettings().GetData(), nullptr);
    EXPECT_EQ(copy.GetSettings().GetAllocator(), TavContainer::GetDefaultAllocator());
    EXPECT_TRUE(copy.IsValid());
}

} // namespace
