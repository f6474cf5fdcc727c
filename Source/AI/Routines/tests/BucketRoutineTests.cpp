/*
 * Checks the bucket routine's whole life through an ordered log of the calls it makes on its
 * world. The first test lets the director push and update the routine, so it covers the hand-over
 * to idle as well; the second asks a routine that was never started. Comparing the complete log
 * catches missing, extra and reordered calls alike.
 */
#include "FakeRoutineServices.h"
#include "Routine_BucketOnHead.h"

#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace bucket_tests {
namespace {

using routine_test::RoutineWorld;

class FakeBucketWorld final : public BucketWorld {
public:
    DynamicObject* HoldItem(int32_t id, int32_t slot) override
    {
        calls.push_back("hold " + std::to_string(id) + " " + std::to_string(slot));
        // Any non-null pointer will do as the held item, as the fake's other calls ignore it.
        return reinterpret_cast<DynamicObject*>(this);
    }
    void ReleaseHeldItem(int32_t slot, float value) override
    {
        // The value is cut to a whole number to keep the log easy to compare, so -1.0 is written
        // as -1.
        calls.push_back("release " + std::to_string(slot) + " " + std::to_string(static_cast<int32_t>(value)));
    }
    void SetPhysicsInScene(DynamicObject*, bool in) override { calls.push_back(in ? "physics in" : "physics out"); }
    void ClearCollisionMode(DynamicObject*) override { calls.emplace_back("collision off"); }
    void StartDrag(int32_t gesture, DynamicObject*) override { calls.push_back("drag " + std::to_string(gesture)); }
    std::vector<std::string> calls;
};

class BucketTest : public RoutineWorld {
protected:
    BucketTest() { routines.worlds.bucket = &bucket; }
    ~BucketTest() override { routines.worlds.bucket = nullptr; }
    FakeBucketWorld bucket;
};

} // namespace

TEST_F(BucketTest, TheBucketIsWornUntilATouchEndsTheRoutineAndDragsItOff)
{
    director.PushRoutine(RoutineKind::kBucketOnHead);
    // Three seconds in steps of 0.1, time enough to put the bucket on and to show that it then
    // stays on by itself.
    for (int32_t i = 0; i < 30; ++i)
        director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kBucketOnHead);
    EXPECT_EQ(bucket.calls, (std::vector<std::string>{"hold 415 2", "physics in", "collision off"}));
    EXPECT_TRUE(director.CurrentRoutineHandlesGesture(3));
    // The order is part of the check: the drag begins while the bucket is still held, and only
    // then is it taken out of physics and released.
    EXPECT_EQ(bucket.calls,
              (std::vector<std::string>{"hold 415 2", "physics in", "collision off", "drag 3", "physics out",
                                        "release 2 -1"}));
    // The touch does not switch routines by itself; the director moves on to idle in its next
    // update.
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
}

TEST_F(BucketTest, BeforeTheBucketIsOnATouchIsNotTaken)
{
    auto* routine = director.GetRoutine(RoutineKind::kBucketOnHead);
    EXPECT_FALSE(routine->HandlesGesture(0));
    EXPECT_TRUE(bucket.calls.empty());
}

} // namespace bucket_tests
