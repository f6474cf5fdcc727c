// Once warm, a frame of the standing biped takes no heap memory: the
// behaviour network, the body's control step, the physics rig and the
// Bullet-backed physics under it (contact reports to the behaviour plug-in,
// articulation drives and limits, the scene's pair bookkeeping) included.

#include "CountingNew.h"
#include "StandingBiped.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(StandingBipedAllocations, AWarmFrameAllocatesNothing)
{
    standingbiped::StandingBiped biped;
    std::string error;
    ASSERT_TRUE(biped.create(error)) << error;
    ASSERT_NE(biped.startStandingBalance(), nullptr);
    // Warm-up: the feet land, every contact pair is met once, the tables
    // reach their size.
    for (int s = 0; s < 60; ++s)
        biped.step();

    // Each part of the frame on its own, so that a failure names it.
    struct Counts
    {
        uint64_t behaviourBefore = 0, rigBefore = 0, simulate = 0, fetch = 0, rigAfter = 0, behaviourAfter = 0;
    } counts;
    constexpr float dt = standingbiped::StandingBiped::kStep;
    for (int s = 0; s < 60; ++s)
    {
        uint64_t t = TavTest::newCalls();
        auto lap = [&t](uint64_t& into) {
            const uint64_t now = TavTest::newCalls();
            into += now - t;
            t = now;
        };
        biped.behaviourCharacter->updateBodyOutputFlags(biped.outputChannels.data(), *biped.rigDef, *biped.map);
        biped.behaviourCharacter->prePhysicsStep(dt);
        lap(counts.behaviourBefore);
        biped.rig->updatePrePhysics(dt);
        lap(counts.rigBefore);
        biped.scene->simulate(dt);
        lap(counts.simulate);
        biped.scene->fetchResults(true);
        lap(counts.fetch);
        biped.rig->updatePostPhysics(dt);
        lap(counts.rigAfter);
        biped.behaviourCharacter->postPhysicsStep(dt);
        lap(counts.behaviourAfter);
    }
    ASSERT_TRUE(biped.allPartsFinite());
    EXPECT_GT(biped.part(biped.pelvisPart()).getPosition().y, 0.3f) << "the biped is not standing";
    EXPECT_EQ(counts.behaviourBefore, 0u) << "behaviour update and body control";
    EXPECT_EQ(counts.rigBefore, 0u) << "rig pre-step";
    EXPECT_EQ(counts.simulate, 0u) << "physics step";
    EXPECT_EQ(counts.fetch, 0u) << "contact reports";
    EXPECT_EQ(counts.rigAfter, 0u) << "rig post-step";
    EXPECT_EQ(counts.behaviourAfter, 0u) << "behaviour feedback";
}

} // namespace
