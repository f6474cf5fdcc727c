// The event user value names: named and empty slots, indices without a
// slot, and the release at exit.

#include "AnimEventNames.h"

#include "TavString.h"
#include "TavStringSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Tells an empty string that holds a pooled buffer from one that has no buffer at all; both would
// have length zero.
bool IsOwnedEmpty(const TavStringT* name)
{
    const char* buffer = static_cast<const char*>(name->GetBuffer());
    return buffer != nullptr && buffer[0] == 0 && name->GetCharCount() == 0 && name->GetLength() == 0 &&
           name->GetMode() == TavStringT::kModePooled;
}

} // namespace

TEST(AnimEventNames, NamedAndEmptySlots)
{
    struct Row
    {
        int32_t index;
        const char* name; // "" for an unnamed slot
    };
    // The rows mix named slots with unnamed ones and include both ends of the table, 0 and 452.
    const Row rows[] = {
        {0, "Footsteps"},   {1, ""},          {10, "RightFoot"},        {11, "LeftFoot"},
        {29, ""},           {50, "ToSomatra"}, {56, "LockRight"},        {69, "FeetDust"},
        {70, "OpenGraph"},  {200, "Sound"},    {201, "SoundStart"},      {300, ""},
        {399, "SoundEnd"},  {405, "HeldItemIDRandom"}, {450, "HeldItemIDEnd"}, {451, "StartDamageEffect"},
        {452, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        const TavStringT* name = AnimEventNames::GetName(row.index);
        ASSERT_NE(name, nullptr);
        // Comparing addresses shows that the lookup hands out the table's own element and not a
        // copy with the same text.
        EXPECT_EQ(name, &AnimEventNames::Names[row.index]); // the slot itself, every time
        EXPECT_EQ(AnimEventNames::GetName(row.index), name);
        EXPECT_STREQ(name->CStr(), row.name);
        if (*row.name == 0)
            EXPECT_TRUE(IsOwnedEmpty(name));
        else
            EXPECT_EQ(name->GetLength(), std::strlen(row.name));
    }
    EXPECT_EQ(AnimEventNames::kCount, 453u);
    // 57 of the 453 slots have a name, which leaves 396 empty ones. The loop below wants a buffer
    // in those too.
    const auto named = std::count_if(std::begin(AnimEventNames::Names), std::end(AnimEventNames::Names),
                                     [](const TavStringT& name) { return name.GetLength() != 0; });
    EXPECT_EQ(named, 57);
    for (const TavStringT& name : AnimEventNames::Names)
        EXPECT_NE(name.GetBuffer(), nullptr);
}

TEST(AnimEventNames, AnIndexWithoutASlotReadsOneLastingEmptyNameAndIsLoggedOnce)
{
    // The single line expected must mention -1, the first bad index asked for. A bad lookup made
    // earlier in the same process would use that line up, so this test depends on being the first
    // to make one.
    testing::internal::CaptureStderr();
    const TavStringT* below = AnimEventNames::GetName(-1);
    const TavStringT* above = AnimEventNames::GetName(453);
    const TavStringT* far = AnimEventNames::GetName(1 << 30);
    const std::string log = testing::internal::GetCapturedStderr();
    for (const TavStringT* name : {below, above, far})
    {
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(IsOwnedEmpty(name));
        // Not a slot of the table, nor anything just past it.
        EXPECT_TRUE(name < &AnimEventNames::Names[0] || name > &AnimEventNames::Names[452]);
        // The range check above lets the one-past-the-end address through, since it is greater
        // than that of slot 452; this line rules it out.
        EXPECT_NE(name, &AnimEventNames::Names[0] + AnimEventNames::kCount);
    }
    EXPECT_EQ(below, above);
    EXPECT_EQ(above, far);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("-1"), std::string::npos) << log;
}

TEST(AnimEventNames, ReleasedAtExitFromTheLastSlotDown)
{
    // The threadsafe style runs the statement in a freshly started copy of the program, so the
    // exit handlers release the names there and the parent keeps its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected order is the shared empty name's buffer, then slots 452 down to 0, 454 buffers
    // in all. The hook is a lambda without captures, so what it needs is held in statics.
    EXPECT_EXIT(
        {
            // Kept past the exit handlers that destroy statics.
            static std::vector<const void*>& order = *new std::vector<const void*>;
            static size_t next = 0;
            order.push_back(AnimEventNames::GetName(-1)->GetBuffer()); // released with the table, first
            for (uint32_t i = AnimEventNames::kCount; i-- > 0;)
                order.push_back(AnimEventNames::Names[i].GetBuffer());
            TavStringSystem::SetFreeHook([](const void* buffer) {
                // Other strings may be freed during exit as well; buffers outside the list are
                // ignored.
                const auto at = std::find(order.begin(), order.end(), buffer);
                if (at == order.end())
                    return;
                // A listed buffer that arrives out of turn ends the child with code 3.
                if (static_cast<size_t>(at - order.begin()) != next)
                    std::_Exit(3);
                // Code 0 is reached from inside the hook, at the last expected buffer. If some are
                // never freed, exit runs to its end and the child reports 7.
                if (++next == order.size())
                    std::_Exit(0);
            });
            std::exit(7);
        },
        testing::ExitedWithCode(0), "");
}
