// The hotspots: the kinds and their positions, the containers' and the
// manager's queries, registration, the level's hotspot file and the throw
// assist.

#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Environment/Hotspots/HotspotsContainer.h"

#include "DynamicObject/DynamicObject.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "PhysicsBlueprint.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks how hotspots are stored, refreshed and searched. A container holds hotspots, and a
// manager, itself a container, searches the containers registered with it. Searches read the
// positions, types and exclusion bits of the last refresh but the priorities of the moment, so a
// test that moves a hotspot or changes its bits must refresh before it asks. The largest test
// compares pseudo-random scenes with a plain reference search; the others use small hand-made
// layouts, a level document or objects with locators.
void AddPoint(HotspotsContainer& container, float x, float y, float z, uint32_t type = HotspotType::kThrowTarget)
{
    const float p[3] = {x, y, z};
    container.AddPointHotspot(p, type);
}

TEST(Hotspot, LocatorKindsGiveTheTypeBits)
{
    // 0x08 gives 2 and 0x10 gives 1, and together they give 3. 0x20 gives 4 only when neither of
    // them is set, so 0x08 | 0x20 is 2 and not 6. 0x01 and 0x04 give no type.
    const struct {
        uint32_t flags;
        uint32_t type;
    } cases[] = {
        {0x08 | 0x10, 3}, {0x08, 2}, {0x10, 1}, {0x20, 4}, {0x08 | 0x20, 2}, {0x10 | 0x20, 1},
        {0x18 | 0x20, 3}, {0x01, 0}, {0x04, 0}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hotspot::TypeFromLocatorFlags(c.flags), c.type) << std::hex << c.flags;
}

TEST(Hotspot, TheCharacterHotspotSitsHigherInZAndPointsHaveWOne)
{
    worldtest::TestEntity character; // at (1, 2, 3)
    HotspotsContainer container;
    container.AddCharacterHotspot(character);
    ASSERT_EQ(container.GetCount(), 1u);
    const Hotspot& hotspot = *container.Get(0);
    EXPECT_FLOAT_EQ(hotspot.position[0], 1.0f);
    EXPECT_FLOAT_EQ(hotspot.position[1], 2.0f);
    EXPECT_FLOAT_EQ(hotspot.position[2], 3.2f);
    EXPECT_FLOAT_EQ(hotspot.position[3], 1.0f);
    EXPECT_EQ(hotspot.type, HotspotType::kThrowTarget | HotspotType::kGrabTarget);
    EXPECT_EQ(hotspot.owner, &character);
    EXPECT_EQ(hotspot.priority, 0);
    // Distances are absolute and along one axis: |1 - (-1)| = 2, and |3.2 - 4| = 0.8 with the
    // raise of 0.2 included.
    EXPECT_FLOAT_EQ(hotspot.DistanceX(-1.0f), 2.0f);
    EXPECT_FLOAT_EQ(hotspot.DistanceZ(4.0f), 0.8f);
}

TEST(HotspotsContainer, FindNearestTakesTheNearestInZAndKeepsTheEarlierOnATie)
{
    HotspotsContainer container;
    AddPoint(container, 0.0f, 0.0f, 2.0f);                            // 0: z distance 1
    AddPoint(container, 0.5f, 9.0f, 0.0f);                            // 1: z distance 1 too
    AddPoint(container, 3.0f, 0.0f, 1.0f);                            // 2: too far in x
    AddPoint(container, 0.0f, 0.0f, 1.2f, HotspotType::kGrabTarget); // 3: another type
    const float point[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Hotspots 0 and 1 are both 1 away in z, so the one added first wins. The x distance decides
    // which are admitted, the z distance which is nearest.
    EXPECT_EQ(container.FindNearest(point, 1.0f, 0, nullptr, HotspotType::kThrowTarget), container.Get(0));
    // A mask of 0 admits every type.
    EXPECT_EQ(container.FindNearest(point, 1.0f, 0, nullptr, 0), container.Get(3));
    // Within the distance in x counts the bound itself; the exclusion list
    // and the exclusion flags skip.
    EXPECT_EQ(container.FindNearest(point, 3.0f, 0, nullptr, HotspotType::kThrowTarget), container.Get(2));
    container.Get(2)->exclusion = HotspotExclusion::kObjects;
    container.UpdatePositions(); // the bits count from the next refresh
    EXPECT_EQ(container.FindNearest(point, 3.0f, HotspotExclusion::kObjects, nullptr, HotspotType::kThrowTarget),
              container.Get(0));
    // The container passed as the fourth argument is left out whole, so even a mask of 0 finds
    // nothing.
    EXPECT_EQ(container.FindNearest(point, 3.0f, 0, &container, 0), nullptr);
}

TEST(HotspotsContainer, FindNearestToPointNeedsAMaskAndAStrictBox)
{
    HotspotsContainer container;
    AddPoint(container, 1.0f, 0.0f, 0.0f);
    AddPoint(container, 0.0f, 0.5f, 0.0f);
    const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(container.FindNearestToPoint(point, 0, nullptr, nullptr, 0), nullptr) << "a mask of 0 admits nothing";
    // Nearness is not z alone here: both points have z 0, yet the second wins with a distance of
    // 0.5 against 1.
    EXPECT_EQ(container.FindNearestToPoint(point, 0, nullptr, nullptr, HotspotType::kThrowTarget), container.Get(1));
    const float box[3] = {2.0f, 0.5f, 2.0f}; // the second lies on the box's face: outside
    EXPECT_EQ(container.FindNearestToPoint(point, 0, box, nullptr, HotspotType::kThrowTarget), container.Get(0));
    // The first is 1 away in x, beyond 0.5, and the second lies on the y face again, so neither is
    // inside.
    const float tight[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(container.FindNearestToPoint(point, 0, tight, nullptr, HotspotType::kThrowTarget), nullptr);
}

TEST(HotspotManager, FindHotspotTakesALaterAnswerOnlyWhenStrictlyNearerWithPriorityAtLeastTheResult)
{
    struct Case {
        const char* name;
        float laterZ;
        int32_t firstPriority;
        int32_t laterPriority;
        bool laterWins;
    };
    // The first container's hotspot is 1 away in z. Priority can block a nearer answer but cannot
    // win for one that is equally near or further: at 0.5 a priority of 1 loses to 2, and at 1.0 a
    // priority of 5 does not displace 0.
    const Case cases[] = {
        {"nearer, equal priority", 0.5f, 0, 0, true},
        {"nearer, higher priority", 0.5f, 0, 3, true},
        {"nearer, lower priority", 0.5f, 2, 1, false},
        {"equally near", 1.0f, 0, 5, false},
        {"further, higher priority", 2.0f, 0, 5, false},
    };
    for (const Case& c : cases) {
        HotspotManager manager;
        HotspotsContainer first;
        HotspotsContainer later;
        AddPoint(first, 0.0f, 0.0f, 1.0f);
        AddPoint(later, 0.0f, 0.0f, c.laterZ);
        first.Get(0)->priority = c.firstPriority;
        later.Get(0)->priority = c.laterPriority;
        // The order of registration is the order of the search, so this one has to go in before
        // the later one.
        manager.RegisterContainer(&first);
        manager.RegisterContainer(&later);
        const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_EQ(manager.FindHotspot(point, 1.0f, nullptr, 0, 0), c.laterWins ? later.Get(0) : first.Get(0))
            << c.name;
    }
}

// A hotspot the test moves: UpdatePosition takes the place last set.
class MovingHotspot final : public Hotspot {
public:
    MovingHotspot() : Hotspot(HotspotType::kThrowTarget, nullptr, 0) {}
    // Copies x, y and z and leaves the fourth component alone. A change to next has no effect on
    // position until a refresh calls this, which lets the test tell old places from new ones.
    void UpdatePosition() override
    {
        for (int k = 0; k < 3; ++k)
            position[k] = next[k];
    }
    float next[3] = {0.0f, 0.0f, 0.0f};
};

// FindHotspot as documented, over the hotspots' places and bits as of the
// last refresh (`keys`, container by container).
Hotspot* ReferenceFindHotspot(const std::vector<std::vector<std::pair<Hotspot*, std::array<float, 5>>>>& keys,
                              const float point[4], float maxDistance, uint32_t typeMask, uint32_t exclusionFlags)
{
    Hotspot* result = nullptr;
    float resultZ = 0.0f;
    for (const auto& container : keys) {
        Hotspot* found = nullptr;
        float foundZ = 0.0f;
        for (const auto& [hotspot, key] : container) {
            // A key holds x, y, z, type and exclusion in that order; the bits are stored as floats
            // and cast back here.
            const uint32_t type = static_cast<uint32_t>(key[3]), exclusion = static_cast<uint32_t>(key[4]);
            // A mask of 0 admits every type. The distance test is a negated <=, so the bound
            // itself is admitted and a NaN would be skipped.
            if ((typeMask != 0 && (type & typeMask) == 0) || (exclusion & exclusionFlags) != 0 ||
                !(std::fabs(key[0] - point[0]) <= maxDistance))
                continue;
            const float z = std::fabs(key[2] - point[2]);
            // Strictly less, so the earlier hotspot stays on a tie. Priority plays no part inside
            // a container.
            if (!found || z < foundZ) {
                found = hotspot;
                foundZ = z;
            }
        }
        // Across containers a later find must be strictly nearer and have a priority not below the
        // present result's, so the answer depends on the order of the containers. Priority comes
        // from the hotspot itself and not from its key, because it counts as it stands at the
        // query.
        if (found && (!result || (foundZ < resultZ && found->priority >= result->priority))) {
            result = found;
            resultZ = foundZ;
        }
    }
    return result;
}

// Step after step the queries read that step's places and bits: containers
// of several sizes (the manager's copy is scanned in blocks, so some span
// two), hotspots moving, changing type and exclusion between refreshes and
// their priorities changing between queries, a container added and one
// removed halfway, and a strip wide enough to take every real hotspot.
TEST(HotspotManager, EachStepsQueriesReadThatStepsRefresh)
{
    // Declared before the containers, so they are destroyed first at the end and can unregister
    // from a manager that still exists.
    HotspotManager manager;
    std::vector<std::unique_ptr<HotspotsContainer>> containers;
    // hotspots[c] mirrors containers[c] in the order of adding. The reference search has to meet
    // the hotspots in that same order to settle ties alike.
    std::vector<std::vector<MovingHotspot*>> hotspots;
    const auto addContainer = [&](int size) {
        containers.push_back(std::make_unique<HotspotsContainer>());
        hotspots.emplace_back();
        for (int i = 0; i < size; ++i) {
            auto* hotspot = new MovingHotspot();
            containers.back()->AddHotspot(hotspot);
            hotspots.back().push_back(hotspot);
        }
        manager.RegisterContainer(containers.back().get());
    };
    // One size is 0, so the search also has to pass over a container with nothing in it.
    for (int size : {5, 0, 7, 1, 9, 3})
        addContainer(size);
    // A fixed seed makes each run draw the same scenes, so a failing step can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        // A linear congruential generator; unsigned arithmetic wraps by definition. The shift
        // drops the low 8 bits, which repeat soonest in such a generator, and the result runs from
        // 0 to range - 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        if (step == 20) {
            // The last registered takes the place of one that goes.
            addContainer(6);
            // Assigning to slot 2 deletes the container there, which unregisters itself. The order
            // is then 0, 1, new, 3, 4, 5, and the reference must search in that order too, since
            // ties and priorities depend on it. The pop_back that follows removes just the emptied
            // pointer.
            containers[2] = std::move(containers.back());
            containers.pop_back();
            // The mirror needs the same move, or its slot 2 would no longer describe
            // containers[2].
            hotspots[2] = std::move(hotspots.back());
            hotspots.pop_back();
        }
        // Coarse places so that equal distances (ties) happen often.
        std::vector<std::vector<std::pair<Hotspot*, std::array<float, 5>>>> keys;
        for (size_t c = 0; c < containers.size(); ++c) {
            keys.emplace_back();
            for (MovingHotspot* hotspot : hotspots[c]) {
                // Places lie 0.5 apart, x from -4 to 4 and z from -2 to 2. Halves are exact in
                // float, so equal distances compare as exactly equal.
                hotspot->next[0] = 0.5f * static_cast<float>(next(17) - 8);
                hotspot->next[2] = 0.5f * static_cast<float>(next(9) - 4);
                // From 1 to 3, so each hotspot has at least one type bit.
                hotspot->type = 1u + static_cast<uint32_t>(next(3));
                // One value in four sets the bit, which leaves most hotspots visible to the
                // queries that exclude it.
                hotspot->exclusion = static_cast<uint32_t>(next(4)) == 0 ? HotspotExclusion::kObjects : 0u;
                // The key copies what the coming Update is to pick up and stays as it is for the
                // rest of the step.
                keys.back().push_back({hotspot, {hotspot->next[0], 0.0f, hotspot->next[2],
                                                 static_cast<float>(hotspot->type),
                                                 static_cast<float>(hotspot->exclusion)}});
            }
        }
        manager.Update();
        for (int query = 0; query < 12; ++query) {
            // Changed with no refresh afterwards, so a search that relied on priorities copied at
            // the refresh would give wrong answers.
            for (auto& container : hotspots)
                for (MovingHotspot* hotspot : container)
                    hotspot->priority = next(3);
            const float point[4] = {0.5f * static_cast<float>(next(17) - 8), 0.0f,
                                    0.5f * static_cast<float>(next(9) - 4), 1.0f};
            // From 0 to 2 in halves, where 0 admits just the same x. Places are at most 8 apart in
            // x, so the last query's 100 leaves none out by distance.
            const float maxDistance = query == 11 ? 100.0f : 0.5f * static_cast<float>(next(5));
            const uint32_t typeMask = static_cast<uint32_t>(next(4));
            // Odd queries pass the bit. The wide query, 11, is one of them, so it still has to
            // skip excluded hotspots.
            const uint32_t exclusionFlags = query % 2 ? HotspotExclusion::kObjects : 0u;
            EXPECT_EQ(manager.FindHotspot(point, maxDistance, nullptr, typeMask, exclusionFlags),
                      ReferenceFindHotspot(keys, point, maxDistance, typeMask, exclusionFlags))
                << "query " << query;
        }
        // A container's own query reads the same refresh.
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // With a single container the rule across containers never applies, so priority has no
        // part in this answer.
        std::vector<std::vector<std::pair<Hotspot*, std::array<float, 5>>>> first{keys[0]};
        EXPECT_EQ(containers[0]->FindNearest(origin, 2.0f, 0, nullptr, 0),
                  ReferenceFindHotspot(first, origin, 2.0f, 0, 0));
    }
    // Moved after the last refresh: the queries still see the refreshed
    // places until the next.
    MovingHotspot* moved = hotspots[0][0];
    // Saved before anything moves. Container 0 was not the one replaced, so its first hotspot is
    // still in place.
    const float at[4] = {moved->position[0], 0.0f, moved->position[2], 1.0f};
    for (auto& container : hotspots)
        for (MovingHotspot* hotspot : container) {
            hotspot->next[0] = 50.0f;
            hotspot->priority = 0;
        }
    moved->type = HotspotType::kThrowTarget;
    moved->exclusion = 0;
    manager.Update();
    // Every hotspot is now at x = 50 while at[0] lies between -4 and 4, so none is within 1.
    EXPECT_EQ(manager.FindHotspot(at, 1.0f, nullptr, 0, 0), nullptr);
    moved->next[0] = at[0];
    manager.Update();
    // A distance of 0 is enough, because the bound counts and the x is the very same float.
    EXPECT_EQ(manager.FindHotspot(at, 0.0f, nullptr, 0, 0), moved);
}

TEST(HotspotManager, RegistrationIsUniqueAndADeletedContainerUnregistersItself)
{
    // On the heap, so that the test can destroy the manager while a and c still live.
    auto manager = std::make_unique<HotspotManager>();
    EXPECT_EQ(manager->GetContainerCount(), 1u) << "the manager is its own first container";
    EXPECT_TRUE(manager->IsRegistered(manager.get()));
    HotspotsContainer a;
    HotspotsContainer c;
    auto b = std::make_unique<HotspotsContainer>();
    AddPoint(*b, 0.0f, 0.0f, 0.0f);
    manager->RegisterContainer(&a);
    manager->RegisterContainer(b.get());
    // A repeat, which must add nothing: the count stays at the manager itself plus a, b and c.
    manager->RegisterContainer(&a);
    manager->RegisterContainer(&c);
    EXPECT_EQ(manager->GetContainerCount(), 4u);
    // Unregistering one not registered does nothing.
    HotspotsContainer stranger;
    manager->UnregisterContainer(&stranger);
    EXPECT_EQ(manager->GetContainerCount(), 4u);
    // A container deleted while registered leaves nothing behind for the
    // step's refresh to touch.
    b.reset();
    EXPECT_EQ(manager->GetContainerCount(), 3u);
    // c was registered after b, so taking b out must not lose it.
    EXPECT_TRUE(manager->IsRegistered(&c));
    manager->Update();
    const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // b held the only hotspot, so an answer here could come from nowhere but the deleted
    // container.
    EXPECT_EQ(manager->FindHotspot(point, 10.0f, nullptr, 0, 0), nullptr);
    // The manager goes first: its containers are let go and later die
    // without it.
    manager.reset();
    EXPECT_EQ(a.GetManager(), nullptr);
    EXPECT_EQ(c.GetManager(), nullptr);
}

TEST(HotspotManager, CollectHotspotsAlongKeepsThoseNearTheLineOrderedByX)
{
    HotspotManager manager;
    HotspotsContainer container;
    AddPoint(container, 3.0f, 0.0f, 0.5f);                            // 0
    AddPoint(container, -1.0f, 0.0f, 0.0f);                           // 1
    AddPoint(container, 2.0f, 0.0f, 6.0f);                            // 2: off the line
    AddPoint(container, 9.0f, 0.0f, 0.0f);                            // 3: too far in x
    AddPoint(container, 0.5f, 0.0f, 0.0f, HotspotType::kGrabTarget); // 4: another type
    manager.RegisterContainer(&container);
    const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float along[3] = {2.0f, 0.0f, 0.0f};
    TavArray<Hotspot*> found;
    // Hotspot 1 is kept though it lies behind the direction, so the line runs both ways from the
    // point. Hotspot 0 is 0.5 off the line in z and still counts as near.
    manager.CollectHotspotsAlong(point, 5.0f, found, along, nullptr, HotspotType::kThrowTarget);
    ASSERT_EQ(found.GetCount(), 2u);
    EXPECT_EQ(found[0], container.Get(1));
    EXPECT_EQ(found[1], container.Get(0));
    // A zero direction counts as none; a mask of 0 takes every type.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    TavArray<Hotspot*> all;
    // Without a direction the 6 in z of hotspot 2 no longer matters, and just hotspot 3 drops out,
    // for its x.
    manager.CollectHotspotsAlong(point, 5.0f, all, zero, nullptr, 0);
    ASSERT_EQ(all.GetCount(), 4u);
    // The order goes by distance in x from the point and not by signed x: 0.5, 1, 2, 3 puts
    // hotspot 4 ahead of hotspot 1, which sits at x = -1.
    EXPECT_EQ(all[0], container.Get(4));
    EXPECT_EQ(all[3], container.Get(0));
}

// The throw assist on a scene with gravity -10.
struct ThrowCase {
    const char* name;
    float position[3];
    float velocity[3];
    std::initializer_list<std::array<float, 4>> targets; // x, y, z, priority
    // What QueryHotspots returns: 1 when it offers a correction to use, otherwise 0.
    int32_t answer;
    // Separate from the answer, because a refused correction is written as well.
    bool written;
    float correction[2]; // x and z, when written
};

TEST(HotspotManager, TheThrowAssist)
{
    // Landing at height 0 from y 1 at 4 m/s along x: t = sqrt(0.2), at
    // x = 4 sqrt(0.2) = 1.7889.
    const float t = std::sqrt(0.2f);
    // A correction is the velocity change that closes the gap in the time left: from 1.7889 to 2.2
    // is 0.4111, which over 0.4472 s needs 0.919 m/s. At equal priority 2.2 wins, being 0.41 off
    // against 0.79 for 1.0. With the higher priority 1.0 wins at -1.764, 44 % of the 4 m/s throw.
    // The target at 0.2 would need -3.553, 89 %, so it is refused.
    const ThrowCase cases[] = {
        {"lands within 0.05 s", {0.0f, 0.01f, 0.0f}, {3.0f, 0.0f, 0.0f}, {{0.1f, 0.0f, 0.0f, 0.0f}}, 0, false, {}},
        {"no target", {0.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {}, 0, false, {}},
        {"equal priority: the one nearer the landing point",
         {0.0f, 1.0f, 0.0f},
         {4.0f, 0.0f, 0.0f},
         {{1.0f, 0.0f, 0.0f, 0.0f}, {2.2f, 0.0f, 0.0f, 0.0f}},
         1,
         true,
         {(2.2f - 4.0f * t) / t, 0.0f}},
        {"higher priority first",
         {0.0f, 1.0f, 0.0f},
         {4.0f, 0.0f, 0.0f},
         {{1.0f, 0.0f, 0.0f, 1.0f}, {2.2f, 0.0f, 0.0f, 0.0f}},
         1,
         true,
         {(1.0f - 4.0f * t) / t, 0.0f}},
        {"sideways onto the target", {0.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {{1.7889f, 0.0f, 1.0f, 0.0f}}, 1, true,
         {(1.7889f - 4.0f * t) / t, 1.0f / t}},
        {"a correction of 80 % or more is refused but written",
         {0.0f, 1.0f, 0.0f},
         {4.0f, 0.0f, 0.0f},
         {{0.2f, 0.0f, 0.0f, 0.0f}},
         0,
         true,
         {(0.2f - 4.0f * t) / t, 0.0f}},
        // Falling at 5 m/s from y 2 with the target 1 m above: the time to
        // its height is not above 0, so nothing is divided by it.
        {"a target time not above 0", {0.0f, 2.0f, 0.0f}, {1.0f, -5.0f, 0.0f}, {{-0.276f, 3.0f, 0.0f, 0.0f}}, 0,
         false, {}},
    };
    // The first case falls 0.01 in sqrt(0.002) = 0.045 s, under the 0.05 limit. In the last,
    // reaching height 3 means 5t² + 5t + 1 = 0, whose later root is t = -0.276, before the throw;
    // the target's x of -0.276 is where the path would be at that time.
    for (const ThrowCase& c : cases) {
        HotspotManager manager(-10.0f);
        HotspotsContainer container;
        for (const auto& target : c.targets) {
            AddPoint(container, target[0], target[1], target[2]);
            container.Get(container.GetCount() - 1)->priority = static_cast<int32_t>(target[3]);
        }
        manager.RegisterContainer(&container);
        const float p[4] = {c.position[0], c.position[1], c.position[2], 1.0f};
        const float v[4] = {c.velocity[0], c.velocity[1], c.velocity[2], 1.0f};
        // The sevens show whether the call wrote anything: they must survive in the cases marked
        // as not written.
        float correction[4] = {7.0f, 7.0f, 7.0f, 7.0f};
        EXPECT_EQ(manager.QueryHotspots(p, v, nullptr, correction), c.answer) << c.name;
        if (c.written) {
            EXPECT_NEAR(correction[0], c.correction[0], 1e-3f) << c.name;
            // The correction is horizontal. With y at 0 the fall keeps its speed, and so the
            // landing time used for x and z still holds.
            EXPECT_EQ(correction[1], 0.0f) << c.name;
            EXPECT_NEAR(correction[2], c.correction[1], 1e-3f) << c.name;
            EXPECT_EQ(correction[3], 0.0f) << c.name;
        } else {
            EXPECT_EQ(correction[0], 7.0f) << c.name;
            EXPECT_EQ(correction[2], 7.0f) << c.name;
        }
    }
}

TEST(HotspotManager, TheThrowAssistSkipsTheThrownThingsOwnHotspots)
{
    HotspotManager manager(-10.0f);
    HotspotsContainer own;
    AddPoint(own, 2.2f, 0.0f, 0.0f);
    manager.RegisterContainer(&own);
    const float p[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float v[4] = {4.0f, 0.0f, 0.0f, 1.0f};
    float correction[4] = {};
    EXPECT_EQ(manager.QueryHotspots(p, v, &own, correction), 0);
    // The same throw does take this target when nothing is excluded, so the 0 above comes from the
    // exclusion alone.
    EXPECT_EQ(manager.QueryHotspots(p, v, nullptr, correction), 1);
}

TEST(HotspotManager, TheLevelFileSkipsTheOriginAndBadElementsAndLoadsTheRest)
{
    // The bad elements are, in turn, too short, too long, not an array, not all numbers, and too
    // large: 1e39 is a valid double but lies beyond the float limit of about 3.4e38.
    const char* text = R"({"HOTSPOTS": [[1, 2, 3], [0, 0, 0], [1, 2], [4, 5, 6, 7], "x", [1, "a", 2],
                                         [1e39, 0, 0], [-1, 0.5, 2]]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    HotspotManager manager;
    TavStringT messages;
    // The result counts the hotspots added, here elements 0 and 7, which go into the manager's own
    // container.
    EXPECT_EQ(manager.LoadDocument(document.GetRoot(), &messages), 2);
    ASSERT_EQ(manager.GetCount(), 2u);
    EXPECT_FLOAT_EQ(manager.Get(0)->position[2], 3.0f);
    // Skipped elements leave no gap, so element 7 becomes hotspot 1.
    EXPECT_FLOAT_EQ(manager.Get(1)->position[0], -1.0f);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(manager.Get(i)->type, HotspotType::kLevelPoint);
        EXPECT_EQ(manager.Get(i)->owner, nullptr);
        EXPECT_FLOAT_EQ(manager.Get(i)->position[3], 1.0f);
    }
    // One message per bad element, none for the origin.
    const std::string said = messages.CStr();
    // The space after each number makes the match cover the whole number and not the start of a
    // longer one.
    for (const char* element : {"element 2 ", "element 3 ", "element 4 ", "element 5 ", "element 6 "})
        EXPECT_NE(said.find(element), std::string::npos) << element;
    EXPECT_EQ(said.find("element 1 "), std::string::npos);
    // No array, no file, an empty path: nothing.
    TavJSON other;
    ASSERT_EQ(other.Parse("{\"POINTS\": []}", 14), 1);
    EXPECT_EQ(manager.LoadDocument(other.GetRoot()), 0);
    EXPECT_EQ(manager.Load(""), 0);
    // Loading nothing does not clear what an earlier load added.
    EXPECT_EQ(manager.GetCount(), 2u);
}

// Objects with hotspot locators on a recording physics.
class ObjectHotspots : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        // Created after the file system is up; TearDown goes the other way round and drops the
        // objects before the shutdown.
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        // "box" is the fixture body's actor, "body" its one shape.
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/both.json", R"({"Locators": [
            {"Type": "hotspot", "Name": "OnActor", "Associate": "box", "Position": [0, 100, 0]},
            {"Type": "waypoint", "Name": "NotAHotspot", "Associate": "box", "Position": [0, 0, 0]},
            {"Type": "navpoint", "Name": "OnShape", "Associate": "body", "Position": [10, 0, 0]}]})");
        // No locator here belongs to the actor, so the one on the shape has to be used.
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/shape.json", R"({"Locators": [
            {"Type": "hotspot", "Name": "OnShape", "Associate": "body", "Position": [10, 0, 0]}]})");
    }
    void TearDown() override
    {
        m_objects.reset();
        TavFile::ShutdownFileSystem();
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

TEST_F(ObjectHotspots, ActorLocatorsAreUsedAloneAndShapeLocatorsOtherwise)
{
    worldtest::TestSpec both;
    both.name = "ST_Both";
    both.extra = R"(, "LOCATOR_PATH": "Media/Objects/Test/both.json")";
    DynamicObject* first = m_objects->Add(both);
    worldtest::TestSpec shape;
    shape.name = "ST_Shape";
    shape.extra = R"(, "LOCATOR_PATH": "Media/Objects/Test/shape.json")";
    DynamicObject* second = m_objects->Add(shape);
    worldtest::TestObjects::SetPosition(first, 2.0f, 0.0f, 0.0f);
    worldtest::TestObjects::SetPosition(second, 0.0f, 0.0f, 5.0f);

    HotspotsContainer& a = first->GetHotspots();
    // both.json lists three locators, but just OnActor counts: the waypoint is no hotspot, and the
    // shape's locator is passed over because the actor has one.
    ASSERT_EQ(a.GetCount(), 1u);
    EXPECT_EQ(a.Get(0)->type, HotspotType::kThrowTarget | HotspotType::kGrabTarget);
    EXPECT_EQ(a.Get(0)->owner, first);
    // The object was moved after it was made, so the place has to be refreshed before it is read.
    a.UpdatePositions();
    EXPECT_NEAR(a.Get(0)->position[0], 2.0f, 1e-5f);
    // 100 in the file is 1 in the world, so the object at (2, 0, 0) has its hotspot at (2, 1, 0).
    EXPECT_NEAR(a.Get(0)->position[1], 1.0f, 1e-5f);

    HotspotsContainer& b = second->GetHotspots();
    ASSERT_EQ(b.GetCount(), 1u);
    EXPECT_EQ(b.Get(0)->type, HotspotType::kThrowTarget | HotspotType::kGrabTarget);
    b.UpdatePositions();
    // 10 in the file becomes 0.1, added to the object's x of 0; its z of 5 carries over unchanged.
    EXPECT_NEAR(b.Get(0)->position[0], 0.1f, 1e-5f);
    EXPECT_NEAR(b.Get(0)->position[2], 5.0f, 1e-5f);
}

TEST_F(ObjectHotspots, HotspotsDisabledGivesNone)
{
    worldtest::TestSpec spec;
    spec.name = "ST_Quiet";
    spec.extra = R"(, "LOCATOR_PATH": "Media/Objects/Test/both.json", "HotspotsDisabled": true)";
    DynamicObject* object = m_objects->Add(spec);
    // The same locator file gives one hotspot in the test above, so the 0 is the switch's doing.
    // The container can still be asked; it is just empty.
    EXPECT_EQ(object->GetHotspots().GetCount(), 0u);
}

} // namespace
