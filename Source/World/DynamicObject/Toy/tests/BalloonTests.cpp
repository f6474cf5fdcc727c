/*
 * Drives balloons through a test fixture and checks what they do to their holders, to the
 * character and to the world around them. A test makes crates and balloons, ties them with
 * TieToTop, AttachToObject or AttachToCharacter, moves time on with Update, UpdateAll or Step, and
 * then reads the balloon's getters. g_answers is the shared state behind it all: a test sets the
 * world's replies in it (inventory, character, antigravity, camera) and reads back the events,
 * removed items, animation parameters and requests. Events pile up there, so tests clear them just
 * before the action whose posts they count. The BalloonShape tests need no fixture and check the
 * drawing maths on plain numbers.
 */
#include "BalloonFixture.h"

#include "Balloon/BalloonShape.h"

#include "platform/physics/Joints.h"

#include <cmath>

namespace {

using namespace balloontest;

// Gives 0 for an id that was not posted, so one comparison can assert both that an event came
// exactly once and that it did not come.
int32_t Count(const std::vector<int32_t>& ids, int32_t id)
{
    return static_cast<int32_t>(std::count(ids.begin(), ids.end(), id));
}

// ---- the object

TEST(BalloonName, EachKindHasItsItemAndAnyOtherIsRed)
{
    // Kinds 0 to 4 are tried along with one value past each end: -1 and 5 both fall back to the
    // red item that kind 0 has.
    const struct {
        int32_t kind;
        const char* item;
    } cases[] = {{-1, "balloon_red"},  {0, "balloon_red"},   {1, "balloon_blue"}, {2, "balloon_pink"},
                 {3, "balloon_green"}, {4, "balloon_multi"}, {5, "balloon_red"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Balloon::GetBalloonName(c.kind), c.item) << c.kind;
}

TEST_F(BalloonTest, ATieNeedsThreeTenthsInflationAndAFailedTieTellsNobody)
{
    DynamicObject* crate = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f});
    // The limit is inclusive: 0.3 ties and 0.2999 does not. The crate serves all the cases, so
    // each balloon is deleted before the next one is tied.
    struct Case {
        float inflation;
        bool ties;
    } cases[] = {{0.3f, true}, {0.2999f, false}, {1.0f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        // Cleared for each case, or the event of an earlier successful tie would be counted again
        // in the failing case that follows.
        g_answers.events.clear();
        Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 1.2f, 0.0f}, c.inflation);
        EXPECT_EQ(TieToTop(balloon, crate), c.ties) << c.inflation;
        EXPECT_EQ(balloon->IsAttached(), c.ties);
        EXPECT_EQ(balloon->GetStringJoint() != nullptr, c.ties);
        EXPECT_EQ(Count(EventIds(), Balloon::kEventTied), c.ties ? 1 : 0) << c.inflation;
        EXPECT_EQ(balloon->GetTieSounds(), c.ties ? 1 : 0);
        if (c.ties) {
            // The event names the holder by the name MakeCrate gives when none is passed. Its part
            // is -1 because a crate has no body parts, and its text is the balloon's item name.
            EXPECT_EQ(g_answers.events.back().holder, "crate_test");
            EXPECT_EQ(g_answers.events.back().part, -1);
            EXPECT_EQ(g_answers.events.back().text, "balloon_red");
            EXPECT_FLOAT_EQ(balloon->GetStringJoint()->maxDistance(), 1.0f);
            // The tie point is at 0.4 and the first balloon adds half a metre, so the target is
            // 0.9 as soon as the tie is made.
            EXPECT_FLOAT_EQ(balloon->GetAnchorTargetHeight(), 0.4f + 0.5f);
        }
        DynamicObject::Delete(balloon);
    }
}

// A holder with attach locators takes the string at the one the finger is
// shown nearest to; without a screen point, or without locators, the string
// is tied where it touched.
TEST_F(BalloonTest, ATieTakesTheAttachLocatorNearestTheFinger)
{
    // Positions are in centimetres from the crate's own position: RingRight's 15 and 20 on a crate
    // at (2, 0.2) give the anchor (2.15, 0.4). The two rings name different associates, COL_Crate
    // and Crate, and both are found.
    constexpr const char* kTwoRings = R"({"Locators": [
  {"Type": "attach", "Name": "RingLeft", "Associate": "COL_Crate", "Position": [-15, 20, 0]},
  {"Type": "touch", "Name": "Grip", "Associate": "COL_Crate", "Position": [15, 20, 15]},
  {"Type": "attach", "Name": "RingRight", "Associate": "Crate", "Position": [15, 20, 0]}]})";
    DynamicObject* ringed = MakeCrate("Light", pp::Vec3{2.0f, 0.2f, 0.0f}, "crate_test", kTwoRings);
    DynamicObject* plain = MakeCrate("Light", pp::Vec3{-2.0f, 0.2f, 0.0f});
    ASSERT_TRUE(ringed && plain);
    const pp::Vec3 side{2.0f, 0.2f, 0.2f}; // where the finger touched the ringed crate
    struct Case {
        const char* name;
        DynamicObject* holder;
        pp::Vec3 touched;
        float pixelX; // the finger's pixel x (y: the crate's middle)
        bool withScreenPoint;
        pp::Vec3 anchor;
    };
    // World x = 0 is at pixel 320 and a metre is 64 pixels wide. 2.3 m is 0.15 m from the right
    // ring at 2.15 and 0.45 m from the left one at 1.85; 1.6 m is 0.25 m from the left ring and
    // 0.55 m from the right. In the last two rows the anchor has to be the touched point itself.
    const Case cases[] = {
        {"near the right ring", ringed, side, 320.0f + 64.0f * 2.3f, true, {2.15f, 0.4f, 0.0f}},
        {"near the left ring", ringed, side, 320.0f + 64.0f * 1.6f, true, {1.85f, 0.4f, 0.0f}},
        {"no screen point", ringed, side, 0.0f, false, side},
        {"no locators", plain, pp::Vec3{-2.0f, 0.4f, 0.0f}, 320.0f - 64.0f * 2.0f, true, {-2.0f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Balloon* balloon = MakeBalloon(pp::Vec3{c.touched.x, 2.0f, c.touched.z});
        ASSERT_NE(balloon, nullptr);
        const float screen[2] = {c.pixelX, 240.0f};
        // A null screen pointer means that no finger position is known, and the tie must still
        // succeed.
        ASSERT_TRUE(balloon->AttachToObject(Root(c.holder), c.touched, c.holder, c.withScreenPoint ? screen : nullptr));
        const pp::Vec3 anchor = balloon->GetAnchor();
        EXPECT_NEAR(anchor.x, c.anchor.x, 1e-3f);
        EXPECT_NEAR(anchor.y, c.anchor.y, 1e-3f);
        EXPECT_NEAR(anchor.z, c.anchor.z, 1e-3f);
        DynamicObject::Delete(balloon);
    }
}

TEST_F(BalloonTest, InflatingAtTheFullTimeGrowsOnceMoreAndTheNextStepEndsIt)
{
    g_answers.inventory["balloon_red"] = 2;
    Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(pp::Vec3{0.0f, 1.0f, 0.0f}), 0, m_world);
    ASSERT_NE(balloon, nullptr);
    EXPECT_FLOAT_EQ(balloon->GetMaxInflationTime(), 1.0f);
    EXPECT_STREQ(balloon->GetRingName().CStr(), "Ring");
    // Reaching the full time of 1 s exactly does not end the inflation, so the balloon is still
    // not active here.
    balloon->Inflate(1.0f);
    EXPECT_FLOAT_EQ(balloon->GetInflationTime(), 1.0f);
    EXPECT_FALSE(balloon->IsActive());
    // The time is compared before the step is added, and strictly: 1.0 is not past 1.0, so this
    // step still grows the balloon to 1.25.
    balloon->Inflate(0.25f);
    EXPECT_FLOAT_EQ(balloon->GetInflation(), 1.25f);
    EXPECT_FALSE(balloon->IsActive());
    // Now 1.25 is past the full time. This call ends the inflation without adding its own 0.25,
    // makes the balloon active and takes one item from the inventory.
    balloon->Inflate(0.25f);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_FLOAT_EQ(balloon->GetInflation(), 1.25f);
    EXPECT_EQ(g_answers.removed.size(), 1u);
}

TEST_F(BalloonTest, EndingTheInflationBelowTheMinimumTakesNoItemAndPostsNothing)
{
    // 0.3 is the smallest inflation that is kept, the same inclusive limit that a tie has.
    struct Case {
        float inflation;
        bool kept;
    } cases[] = {{0.29f, false}, {0.3f, true}};
    for (const Case& c : cases) {
        g_answers.inventory["balloon_red"] = 3;
        g_answers.removed.clear();
        g_answers.events.clear();
        // Made with Create because a balloon fresh from it is not active yet, so FinishInflation
        // has an inflation to end.
        Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(pp::Vec3{0.0f, 1.0f, 0.0f}), 0, m_world);
        balloon->SetInflation(c.inflation);
        balloon->FinishInflation();
        // Both outcomes make the balloon active. The one that is too small goes straight on to
        // deflating, with render state 2 in place of 1, and costs the player no item.
        EXPECT_TRUE(balloon->IsActive());
        EXPECT_EQ(balloon->IsDeflating(), !c.kept);
        EXPECT_EQ(balloon->GetRenderState(), c.kept ? 1 : 2);
        EXPECT_EQ(g_answers.removed.size(), c.kept ? 1u : 0u) << c.inflation;
        EXPECT_EQ(Count(EventIds(), Balloon::kEventInflated), c.kept ? 1 : 0) << c.inflation;
        // A second end changes nothing.
        balloon->FinishInflation();
        EXPECT_EQ(g_answers.removed.size(), c.kept ? 1u : 0u);
        DynamicObject::Delete(balloon);
    }
}

TEST_F(BalloonTest, RetyingUntiesFromTheOldHolderFirst)
{
    DynamicObject* a = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f}, "crate_a");
    DynamicObject* b = MakeCrate("Medium", pp::Vec3{2.0f, 0.2f, 0.0f}, "crate_b");
    Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 1.2f, 0.0f});
    ASSERT_TRUE(TieToTop(balloon, a));
    // The events of the first tie are dropped so that the two left are those of the second tie
    // alone, in their order: untied from crate_a, then tied to crate_b. A listener that counts
    // balloons per holder relies on that order.
    g_answers.events.clear();
    ASSERT_TRUE(TieToTop(balloon, b));
    ASSERT_EQ(g_answers.events.size(), 2u);
    EXPECT_EQ(g_answers.events[0].id, Balloon::kEventUntied);
    EXPECT_EQ(g_answers.events[0].holder, "crate_a");
    EXPECT_EQ(g_answers.events[1].id, Balloon::kEventTied);
    EXPECT_EQ(g_answers.events[1].holder, "crate_b");
    EXPECT_EQ(Balloon::CountAttachedBalloons(a, ""), 0);
    EXPECT_EQ(Balloon::CountAttachedBalloons(b, ""), 1);
    // An untied balloon posts nothing.
    balloon->Detach();
    // The Detach before this one did untie and post; the one after it finds nothing tied and must
    // stay silent.
    g_answers.events.clear();
    balloon->Detach();
    EXPECT_TRUE(g_answers.events.empty());
}

TEST_F(BalloonTest, AHolderDeletedUnderItsBalloonIsUntiedByTheNameItWasTiedBy)
{
    DynamicObject* crate = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f}, "crate_gone");
    Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 1.2f, 0.0f});
    ASSERT_TRUE(TieToTop(balloon, crate));
    DynamicObject::Delete(crate);
    // Cleared after the deletion, so the untied event that is counted can only come from the step.
    // The balloon notices the loss when it is updated.
    g_answers.events.clear();
    Step(1.0f / 60.0f);
    EXPECT_FALSE(balloon->IsAttached());
    ASSERT_EQ(g_answers.events.size(), 1u);
    EXPECT_EQ(g_answers.events[0].id, Balloon::kEventUntied);
    // The crate no longer exists at this point, so the name has to come from what the balloon kept
    // when it was tied.
    EXPECT_EQ(g_answers.events[0].holder, "crate_gone");
}

TEST_F(BalloonTest, UntyingTheCharactersLastBalloonLetsItsHoldGo)
{
    Balloon* first = MakeBalloon();
    Balloon* second = MakeBalloon();
    ASSERT_TRUE(first->AttachToCharacter(g_answers.parts["head"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 2));
    ASSERT_TRUE(second->AttachToCharacter(g_answers.parts["lf_hand"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 0));
    // With a null holder the count takes in the balloons on the character, whichever body part
    // they are tied to.
    EXPECT_EQ(Balloon::CountAttachedBalloons(nullptr, ""), 2);
    // Set by hand to a value other than 0, so that a write by Detach shows. The first untie must
    // leave it at 2 because the second balloon still holds the character; only the second untie
    // sets it to 0.
    g_answers.parameters[Balloon::kHeldByBalloons] = 2.0f;
    first->Detach();
    EXPECT_FLOAT_EQ(g_answers.parameters[Balloon::kHeldByBalloons], 2.0f);
    EXPECT_EQ(g_answers.events.back().id, Balloon::kEventUntied);
    EXPECT_EQ(g_answers.events.back().holder, "Tumbo");
    EXPECT_EQ(g_answers.events.back().part, 2);
    second->Detach();
    EXPECT_FLOAT_EQ(g_answers.parameters[Balloon::kHeldByBalloons], 0.0f);
}

// A balloon asks the world it was made with, whatever world the others
// have: tied to the character and untied, it tells its own world to track
// it on the radar and to stop; the character's other balloons still count
// it.
TEST_F(BalloonTest, ABalloonTellsTheWorldItWasMadeWithOfItsTieToTheCharacter)
{
    using Tracked = std::pair<const DynamicObject*, bool>;
    // Records each radar call with its balloon and its on or off flag, in call order. The other
    // calls keep QuietBalloonWorld's behaviour.
    struct TrackingWorld final : QuietBalloonWorld {
        void SetRadarTracked(const DynamicObject* balloon, bool on) override { tracked.emplace_back(balloon, on); }
        std::vector<Tracked> tracked;
    } own;
    Balloon* fixtures = MakeBalloon();
    Balloon* mine = Balloon::Create(Balloon::kSpecPath, pp::Transform(pp::Vec3{0.0f, 2.0f, 0.0f}), 0, own);
    ASSERT_NE(mine, nullptr);
    mine->SetInflation(1.0f);
    mine->Activate();
    ASSERT_TRUE(fixtures->AttachToCharacter(g_answers.parts["head"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 2));
    ASSERT_TRUE(mine->AttachToCharacter(g_answers.parts["lf_hand"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 0));
    // The fixture's balloon was tied first, yet it leaves no entry here: its call went to the
    // fixture's world.
    EXPECT_EQ(own.tracked, std::vector<Tracked>{Tracked(mine, true)});
    EXPECT_EQ(Balloon::CountAttachedBalloons(Character(), ""), 2);
    mine->Detach();
    EXPECT_EQ(own.tracked, (std::vector<Tracked>{Tracked(mine, true), Tracked(mine, false)}));
    // The world is a local of this test and the balloon refers to it, so the balloon has to be
    // deleted before the test returns.
    DynamicObject::Delete(mine);
}

TEST_F(BalloonTest, AHandTieMakesNoTieSoundAndAHeadTieDoes)
{
    // Hands are the parts with index 0 and 1. They alone are silent in these cases, while the tied
    // event comes for each part with its index.
    struct Case {
        const char* part;
        int32_t index;
        int32_t sounds;
    } cases[] = {{"lf_hand", 0, 0}, {"rt_hand", 1, 0}, {"head", 2, 1}, {"spine_mid", 5, 1}};
    for (const Case& c : cases) {
        Balloon* balloon = MakeBalloon();
        g_answers.events.clear();
        ASSERT_TRUE(balloon->AttachToCharacter(g_answers.parts[c.part], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(),
                                               c.index));
        EXPECT_EQ(balloon->GetTieSounds(), c.sounds) << c.part;
        ASSERT_EQ(g_answers.events.size(), 1u);
        EXPECT_EQ(g_answers.events[0].part, c.index);
        DynamicObject::Delete(balloon);
    }
}

TEST_F(BalloonTest, ATapPopsTheBalloonOnceAndItKeepsWhereItWasMade)
{
    DynamicObject* crate = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f});
    Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 1.2f, 0.0f});
    ASSERT_TRUE(TieToTop(balloon, crate));
    g_answers.events.clear();
    balloon->OnTapped();
    // The second tap meets a balloon that is already deflating and must add neither a second pop
    // nor a second untie.
    balloon->OnTapped();
    EXPECT_TRUE(balloon->IsDeflating());
    EXPECT_FALSE(balloon->IsAttached());
    const std::vector<int32_t> ids = EventIds();
    EXPECT_EQ(Count(ids, Balloon::kEventPopped), 1);
    EXPECT_EQ(Count(ids, Balloon::kEventUntied), 1);
    // The last event carries the kind of holder in its part, although the balloon itself is
    // already untied when this is read.
    EXPECT_EQ(g_answers.events.back().part, Balloon::kAttachObject);
    for (int i = 0; i < 30; ++i)
        Step(1.0f / 60.0f);
    const QMP::Vector3 at = balloon->GetPosition();
    EXPECT_FLOAT_EQ(at.y, 1.2f);
}

// ---- flight and lift

TEST_F(BalloonTest, TheLiftDependsOnTheHoldersWeightAndTheBalloonCount)
{
    // For each weight there is a count where the lift becomes partial and a higher one where it
    // becomes full: Medium has none with 1, partial with 2 and full with 3. SuperLight is lifted
    // fully by its first balloon. No row has both flags set, since full takes the place of
    // partial.
    struct Case {
        const char* weight;
        int32_t balloons;
        bool partial;
        bool full;
    } cases[] = {
        {"Heavy", 3, true, false},     {"Heavy", 4, true, false},     {"Heavy", 5, false, true},
        {"SuperLight", 1, false, true}, {"Light", 1, true, false},     {"Light", 2, false, true},
        {"Medium", 1, false, false},   {"Medium", 2, true, false},    {"Medium", 3, false, true},
    };
    for (const Case& c : cases) {
        DynamicObject* crate = MakeCrate(c.weight, pp::Vec3{0.0f, 0.2f, 0.0f});
        std::vector<Balloon*> balloons;
        for (int i = 0; i < c.balloons; ++i) {
            balloons.push_back(MakeBalloon(pp::Vec3{0.1f * i, 1.2f, 0.0f}));
            ASSERT_TRUE(TieToTop(balloons.back(), crate));
        }
        // The flags depend on how many balloons share the holder, so all are tied first and then
        // one update without time brings them up to date.
        Balloon::UpdateAll(m_world, 0.0f);
        EXPECT_EQ(balloons[0]->IsPartialLift(), c.partial) << c.weight << " " << c.balloons;
        EXPECT_EQ(balloons[0]->IsFullLift(), c.full) << c.weight << " " << c.balloons;
        for (Balloon* b : balloons)
            DynamicObject::Delete(b);
        DynamicObject::Delete(crate);
    }
}

TEST_F(BalloonTest, TheCharacterFloatsWithTwoAndIsCarriedWithThreeOrOneUnderAntigravity)
{
    // The first and last rows differ in the antigravity answer alone, which turns a lone balloon
    // from no lift at all into full lift.
    struct Case {
        int32_t balloons;
        bool antigravity;
        bool partial;
        bool full;
    } cases[] = {{1, false, false, false}, {2, false, true, false}, {3, false, false, true}, {1, true, false, true}};
    for (const Case& c : cases) {
        g_answers.antigravity = c.antigravity;
        std::vector<Balloon*> balloons;
        for (int i = 0; i < c.balloons; ++i) {
            balloons.push_back(MakeBalloon());
            ASSERT_TRUE(balloons.back()->AttachToCharacter(g_answers.parts["head"], pp::Vec3{0.0f, 1.0f, 2.75f},
                                                           Character(), 2));
        }
        Balloon::UpdateAll(m_world, 0.0f);
        EXPECT_EQ(balloons[0]->IsPartialLift(), c.partial) << c.balloons << " " << c.antigravity;
        EXPECT_EQ(balloons[0]->IsFullLift(), c.full) << c.balloons << " " << c.antigravity;
        for (Balloon* b : balloons)
            DynamicObject::Delete(b);
    }
}

TEST_F(BalloonTest, TheLiftRampReachesFullAfterTwoSecondsAndUntyingResetsIt)
{
    DynamicObject* crate = MakeCrate("SuperLight", pp::Vec3{0.0f, 0.2f, 0.0f});
    Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 1.3f, 0.0f});
    ASSERT_TRUE(TieToTop(balloon, crate));
    // The ramp grows by a half per second: three updates of half a second give 1.5 / 2 = 0.75, the
    // fourth gives 1, and the fifth must not go past it.
    for (int i = 0; i < 3; ++i)
        balloon->Update(0.5f);
    EXPECT_FLOAT_EQ(balloon->GetLiftRamp(), 0.75f);
    balloon->Update(0.5f);
    EXPECT_FLOAT_EQ(balloon->GetLiftRamp(), 1.0f);
    balloon->Update(0.5f);
    EXPECT_FLOAT_EQ(balloon->GetLiftRamp(), 1.0f);
    // Back to 0 at once, so that a balloon tied again starts its pull gently and does not jerk the
    // new holder.
    balloon->Detach();
    EXPECT_FLOAT_EQ(balloon->GetLiftRamp(), 0.0f);
}

// The holder's vertical speed after one step of a lone balloon's partial
// lift on a weightless Light crate (the balloon itself held still).
class HolderForceTest : public BalloonTest {
protected:
    float HolderSpeedAfterOneStep(pp::Vec3 balloonAt)
    {
        DynamicObject* crate = MakeCrate("Light", pp::Vec3{0.0f, 2.0f, 0.0f});
        pp::RigidDynamic* body = Body(crate);
        // Without gravity, the force that comes through the string is the only thing left to give
        // the crate a vertical speed.
        body->setActorFlag(pp::ActorFlag::DisableGravity, true);
        Balloon* balloon = MakeBalloon(balloonAt);
        EXPECT_TRUE(balloon->AttachToObject(Root(crate), pp::Vec3{0.0f, 2.0f, 0.0f}, crate));
        // Turned kinematic after the tie, so the balloon stays at its place and the string keeps
        // the length and direction that the caller chose.
        balloon->GetBody()->setKinematic(true);
        for (int i = 0; i < 4; ++i)
            balloon->Update(0.5f); // the ramp at 1
        // The four updates above each put a force on the crate with no simulation step between
        // them. Speed and forces are wiped so that only the next Update's force is measured.
        body->setLinearVelocity(pp::Vec3{}, true);
        body->clearForces();
        balloon->Update(1.0f / 60.0f);
        // Update only adds the force; the simulation turns it into speed. fetchResults waits for
        // the step to end, so the velocity read next is the new one.
        m_context.scene->simulate(1.0f / 60.0f);
        m_context.scene->fetchResults(true);
        const float speed = body->linearVelocity().y;
        // Both are removed so that the next call within the same test starts with an empty scene.
        DynamicObject::Delete(balloon);
        DynamicObject::Delete(crate);
        return speed;
    }
};

TEST_F(HolderForceTest, AStringPointingDownPullsNothingAndASlackOneScalesByItsLength)
{
    // A kinematic balloon gives no lift of its own: only the holder force.
    const float down = HolderSpeedAfterOneStep(pp::Vec3{0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(down, 0.0f);
    // The strings are 0.9 m and 0.45 m long, and the pull scales with the length: 0.95 * 9.81 *
    // 0.9 / 60 is about 0.14 m/s for the longer one, and the shorter gives half of that.
    const float taut = HolderSpeedAfterOneStep(pp::Vec3{0.0f, 2.9f, 0.0f});
    const float slack = HolderSpeedAfterOneStep(pp::Vec3{0.0f, 2.45f, 0.0f});
    // Nearly the whole weight of the crate, spread over one step.
    EXPECT_NEAR(taut, 0.95f * 9.81f * 0.9f / 60.0f, 0.02f);
    EXPECT_NEAR(slack / taut, 0.5f, 0.02f);
}

TEST_F(BalloonTest, ADeflatingBalloonIsGoneAfterOneSecondAndOneStep)
{
    Balloon* balloon = MakeBalloon(pp::Vec3{0.0f, 2.0f, 0.0f}, 0.4f);
    balloon->Deflate(false);
    // From 0.4 the balloon loses 0.04 in each tenth of a second, so 0.04 is left after nine. It
    // ends only once the value is below 0, which is why an eleventh update is needed.
    for (int i = 0; i < 9; ++i)
        balloon->Update(0.1f);
    EXPECT_FALSE(balloon->IsDestroyed());
    EXPECT_NEAR(balloon->GetInflation(), 0.04f, 1e-5f);
    // The second at 0 (give or take the rounding), then below it.
    balloon->Update(0.1f);
    EXPECT_NEAR(balloon->GetInflation(), 0.0f, 1e-5f);
    balloon->Update(0.1f);
    // The balloon's own Update marks it as destroyed and does not free it, so it can still be
    // asked here.
    EXPECT_TRUE(balloon->IsDestroyed());
}

TEST_F(BalloonTest, ALifetimeOfExactlyFourSecondsDoesNotYetDeflate)
{
    Balloon* balloon = MakeBalloon();
    // The update with no time leaves the countdown at exactly 4, so this tests the comparison
    // itself: 4 is not below the limit, 3.999 is.
    balloon->SetDestroyCountdown(4.0f);
    balloon->Update(0.0f);
    EXPECT_FALSE(balloon->IsDeflating());
    balloon->SetDestroyCountdown(3.999f);
    balloon->Update(0.0f);
    EXPECT_TRUE(balloon->IsDeflating());
}

TEST_F(BalloonTest, WithNoTimeAnActiveBalloonDoesNotAge)
{
    Balloon* balloon = MakeBalloon();
    const float age = balloon->GetAge();
    // Other tests call the update with no time just to refresh counts and flags, and rely on it
    // not ageing the balloon.
    balloon->Update(0.0f);
    EXPECT_FLOAT_EQ(balloon->GetAge(), age);
    balloon->Update(0.5f);
    EXPECT_FLOAT_EQ(balloon->GetAge(), age + 0.5f);
}

// ---- the list

TEST_F(BalloonTest, SiblingsCountOnlyBigEnoughBalloonsOnTheSameHolder)
{
    DynamicObject* a = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f});
    DynamicObject* b = MakeCrate("Medium", pp::Vec3{2.0f, 0.2f, 0.0f});
    Balloon* full = MakeBalloon(pp::Vec3{0.0f, 1.2f, 0.0f});
    // Made at 0.35 because a tie needs at least 0.3. It is shrunk below that limit only
    // afterwards, which does not untie it.
    Balloon* small = MakeBalloon(pp::Vec3{0.1f, 1.2f, 0.0f}, 0.35f);
    Balloon* other = MakeBalloon(pp::Vec3{2.0f, 1.2f, 0.0f});
    Balloon* loose = MakeBalloon(pp::Vec3{4.0f, 1.2f, 0.0f});
    ASSERT_TRUE(TieToTop(full, a));
    ASSERT_TRUE(TieToTop(small, a));
    ASSERT_TRUE(TieToTop(other, b));
    small->SetInflation(0.29f);
    // A balloon does not count itself, and one below 0.3 is not counted by others. So the full one
    // sees 0 siblings, while the small one still sees the full one and has 1.
    Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_EQ(full->GetSiblingCount(), 0);
    EXPECT_EQ(small->GetSiblingCount(), 1);
    EXPECT_EQ(other->GetSiblingCount(), 0);
    EXPECT_EQ(loose->GetSiblingCount(), 0);
    small->SetInflation(1.0f);
    Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_EQ(full->GetSiblingCount(), 1);
    // The carried holder's target rises by half a metre per balloon.
    EXPECT_FLOAT_EQ(full->GetAnchorTargetHeight(), 0.9f + 0.5f);
    small->Detach();
    Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_EQ(full->GetSiblingCount(), 0);
    // One balloon is left on a Medium crate, which the lift table above gives no lift at all. The
    // target goes to 0 and not back to the 0.9 of a single tie.
    EXPECT_FLOAT_EQ(full->GetAnchorTargetHeight(), 0.0f);
    // Untied and never tied balloons stay in the list; it holds every balloon that exists, not
    // only those with a holder.
    EXPECT_EQ(Balloon::GetListCount(), 4);
}

TEST_F(BalloonTest, ColourCountsSeeTheDrawnColourOfAMultiColouredBalloon)
{
    DynamicObject* crate = MakeCrate("Heavy", pp::Vec3{0.0f, 0.2f, 0.0f});
    for (int kind = 0; kind < 5; ++kind)
        ASSERT_TRUE(TieToTop(MakeBalloon(pp::Vec3{0.1f * kind, 1.2f, 0.0f}, 1.0f, kind), crate));
    EXPECT_EQ(Balloon::CountAttachedBalloons(crate, ""), 5);
    // Kind 4 draws one of the four plain colours and is counted under that one. Which it drew is
    // not fixed, so the test adds up all four and expects 5, with none left under balloon_multi.
    int32_t coloured = 0;
    for (const char* name : {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green"})
        coloured += Balloon::CountAttachedBalloons(crate, name);
    EXPECT_EQ(coloured, 5);
    EXPECT_EQ(Balloon::CountAttachedBalloons(crate, "balloon_multi"), 0);
    EXPECT_STREQ(Balloon::GetColourName(crate), "");
}

TEST_F(BalloonTest, TheInventoryBoundsTheTouchesAndNearTouchesAreTold)
{
    g_answers.inventory["balloon_red"] = 3;
    Balloon::Touch touches[4];
    for (int i = 0; i < 3; ++i) {
        // The touches stand 2 m apart, well over the 0.7 m at which two count as near.
        touches[i].position[0] = 2.0f * i;
        EXPECT_TRUE(Balloon::AddTouch(m_world, &touches[i]));
    }
    // Three red balloons in the inventory allow three touches at a time, so the fourth is refused.
    EXPECT_FALSE(Balloon::AddTouch(m_world, &touches[3]));
    struct Case {
        float dx;
        bool near;
    } cases[] = {{0.7f, true}, {0.71f, false}};
    for (const Case& c : cases) {
        // Touch 1 is at x = 2, so the probe stands at 2.7 and then at 2.71; touch 2 at x = 4 is
        // too far off to matter. The probe was refused above and is not in the list, but it can be
        // compared all the same.
        touches[3].position[0] = touches[1].position[0] + c.dx;
        EXPECT_EQ(Balloon::IsTouchNearOther(&touches[3]), c.near) << c.dx;
    }
    // The result tells whether the touch was in the list, so removing it twice fails the second
    // time. The place it leaves lets the refused touch in.
    EXPECT_TRUE(Balloon::RemoveTouch(&touches[0]));
    EXPECT_FALSE(Balloon::RemoveTouch(&touches[0]));
    EXPECT_TRUE(Balloon::AddTouch(m_world, &touches[3]));
    // The list is static and outlives this test, while the touches are locals, so each one left
    // must be taken out before the test returns.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Balloon::RemoveTouch(&touches[i]));
    EXPECT_EQ(Balloon::GetTouchCount(), 0);
}

TEST_F(BalloonTest, TheHandHoldGoesFromNoneToFullInTwentySteps)
{
    Balloon* balloon = MakeBalloon();
    ASSERT_TRUE(balloon->AttachToCharacter(g_answers.parts["lf_hand"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 0));
    // The hold grows per call and not per second: the updates carry no time, yet after 19 of them
    // it is below 1 and the 20th completes it.
    for (int i = 0; i < 19; ++i)
        Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_LT(g_answers.parameters[Balloon::kHoldLeft], 1.0f);
    Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_NEAR(g_answers.parameters[Balloon::kHoldLeft], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g_answers.parameters[Balloon::kHoldRight], 0.0f);
    // Ready to change its pose, the character is asked to hold it.
    g_answers.flags = {11, 34, 118};
    // Emptied so that the comparison sees only what this one update asks for.
    g_answers.requests.clear();
    Balloon::UpdateAll(m_world, 0.0f);
    EXPECT_EQ(g_answers.requests, std::vector<std::string>{"BalloonHoldLeft"});
}

TEST_F(BalloonTest, ASpawnForAnUnknownPartTiesToTheFirstPartAndTellsThePart)
{
    // Part 7 is not one the character has a body for, so the string goes to the first part,
    // lf_hand. The balloon and its event keep the 7 that was asked for.
    Balloon* balloon = Balloon::SpawnForCharacter(m_world, 7, 8.0f);
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_GT(balloon->GetInflation(), 1.0f);
    EXPECT_EQ(balloon->GetHolderActor(), g_answers.parts["lf_hand"]);
    EXPECT_EQ(balloon->GetBodyPart(), 7);
    // A spawned balloon pulls with full strength at once and skips the two seconds that a tie by
    // hand takes.
    EXPECT_FLOAT_EQ(balloon->GetLiftRamp(), 1.0f);
    EXPECT_FLOAT_EQ(balloon->GetDestroyCountdown(), 8.0f);
    ASSERT_FALSE(g_answers.events.empty());
    EXPECT_EQ(g_answers.events.back().id, Balloon::kEventTied);
    EXPECT_EQ(g_answers.events.back().part, 7);
    g_answers.hasCharacter = false;
    EXPECT_EQ(Balloon::SpawnForCharacter(m_world, 0, -1.0f), nullptr);
}

TEST_F(BalloonTest, AnInflationStoppedAfterItEndedOnlyLetsTheInterestGo)
{
    g_answers.inventory["balloon_red"] = 1;
    Balloon* balloon = Balloon::SpawnFromInventory(m_world, pp::Vec3{0.0f, 1.0f, 0.0f});
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Balloon::GetInflating().GetCount(), 1u);
    // With a full time of 1 s, four updates of 0.3 s bring it to 1.2. The fifth finds the time
    // passed, ends the inflation and takes the item, so fewer updates would not do.
    for (int i = 0; i < 5; ++i)
        Balloon::UpdateAll(m_world, 0.3f);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_EQ(Balloon::GetInflating().GetCount(), 0u);
    EXPECT_EQ(g_answers.removed.size(), 1u);
    // The finger may lift after the balloon has finished by itself. The item was already taken
    // then, and a second one must not go.
    Balloon::StopInflation(m_world, balloon);
    EXPECT_EQ(g_answers.removed.size(), 1u);
}

TEST_F(BalloonTest, AScreenPointFindsAMetreInFromTheFrontWallOnItsRayOrReportsFailure)
{
    // A ray that meets nothing spawns nothing.
    const float point[2] = {480.0f, 240.0f};
    // The odd value shows whether a failed call writes to its output: it must still be 7 after
    // each failure below.
    pp::Vec3 untouched{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(Balloon::ScreenToWorldPoint(m_world, point, &untouched));
    EXPECT_FLOAT_EQ(untouched.y, 7.0f);
    // Nor does one that meets only the floor: coming back from below, its
    // underside is no place for a balloon.
    AddFloor();
    EXPECT_FALSE(Balloon::ScreenToWorldPoint(m_world, point, &untouched));
    EXPECT_FLOAT_EQ(untouched.y, 7.0f);
    // Looking straight down through a hidden front wall 6 m up (its
    // underside at 5.75 m): a metre past it on the ray, a quarter of the
    // view's 10 m to the right.
    pp::RigidStatic* wall = m_physics->createRigidStatic(pp::Transform(pp::Vec3{0.0f, 6.0f, 0.0f}));
    pp::Shape* shape = wall->createShape(pp::BoxGeometry{pp::Vec3{50.0f, 0.25f, 50.0f}}, *m_context.defaultMaterial);
    shape->setQueryFilterData(pp::FilterData{0x50002, 0, 0, 0x10000});
    m_context.scene->addActor(*wall);
    m_actors.push_back(wall);
    pp::Vec3 out;
    ASSERT_TRUE(Balloon::ScreenToWorldPoint(m_world, point, &out));
    EXPECT_NEAR(out.y, 4.75f, 1e-3f);
    EXPECT_NEAR(out.x, 2.5f, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    // Nor does a camera whose matrix cannot be inverted.
    g_answers.singularCamera = true;
    EXPECT_FALSE(Balloon::ScreenToWorldPoint(m_world, point, &untouched));
    EXPECT_FLOAT_EQ(untouched.x, 7.0f);
}

// ---- end to end

// A balloon tied while it floats further off than its string is long: the
// string brings the balloon in to its length at once, and the heavy crate on
// the floor stays where it stands.
TEST_F(BalloonTest, AStringTiedPastItsLengthBringsTheBalloonInNotTheCrate)
{
    AddFloor();
    DynamicObject* crate = MakeCrate("Heavy", pp::Vec3{0.0f, 0.2f, 0.0f});
    for (int i = 0; i < 60; ++i)
        Step(1.0f / 60.0f); // resting on the floor
    const pp::Vec3 standing = Body(crate)->globalPose().p;
    // The anchor is near (0, 0.4, 0), so the balloon starts about 2.9 m away (the root of 1.5² +
    // 1.5² + 2²), almost three times the length of the string.
    Balloon* balloon = MakeBalloon(pp::Vec3{1.5f, 1.9f, 2.0f});
    ASSERT_TRUE(TieToTop(balloon, crate));
    pp::Vec3 last = standing;
    for (int i = 0; i < 30; ++i) {
        Step(1.0f / 60.0f);
        const pp::Vec3 now = Body(crate)->globalPose().p;
        // Two centimetres per step catches a crate that is yanked in a single frame. The check
        // after the loop bounds the whole drift, which thirty such steps could otherwise bring to
        // 0.6 m.
        EXPECT_LT((now - last).length(), 0.02f) << "step " << i;
        last = now;
        // Within the string's length and the joint's tolerance.
        EXPECT_LT((Body(balloon)->globalPose().p - balloon->GetAnchor()).length(), Balloon::kStringLength + 0.15f)
            << "step " << i;
    }
    EXPECT_LT((last - standing).length(), 0.15f);
}

TEST_F(BalloonTest, AMediumCrateWithThreeBalloonsRisesAndSettlesAtItsTargetHeight)
{
    AddFloor();
    DynamicObject* crate = MakeCrate("Medium", pp::Vec3{0.0f, 0.2f, 0.0f});
    for (int i = 0; i < 60; ++i)
        Step(1.0f / 60.0f); // resting on the floor
    std::vector<Balloon*> balloons;
    for (int i = 0; i < 3; ++i) {
        // Spread at -0.3, 0 and 0.3 m so that the balloons do not start inside one another.
        balloons.push_back(MakeBalloon(pp::Vec3{0.3f * (i - 1), 1.4f, 0.0f}));
        ASSERT_TRUE(TieToTop(balloons.back(), crate));
    }
    float highest = 0.0f;
    // Twenty seconds of steps: the lift needs two to reach full strength, and the crate then needs
    // time to stop swinging about its target.
    for (int i = 0; i < 60 * 20; ++i) {
        Step(1.0f / 60.0f);
        highest = std::max(highest, balloons[0]->GetAnchor().y);
    }
    const float target = balloons[0]->GetAnchorTargetHeight();
    // The tie point at 0.4 and two half metres make 1.4, the same target that two balloons give in
    // the sibling test.
    EXPECT_FLOAT_EQ(target, 0.4f + 0.5f + 0.5f);
    for (const Balloon* b : balloons)
        EXPECT_TRUE(b->IsFullLift());
    // The anchor starts near 0.4, so this proves that the crate left the floor; the checks that
    // follow prove that it came to rest.
    EXPECT_GT(highest, 1.0f);
    // Settled: held near the target, neither rising nor sinking (a carried
    // crate may drift sideways with the balloons).
    const pp::Vec3 anchor = balloons[0]->GetAnchor();
    EXPECT_NEAR(anchor.y, target, 0.1f);
    EXPECT_LT(std::fabs(Body(crate)->linearVelocity().y), 0.02f);
}

// ---- what the drawing shows

TEST(BalloonShapeTest, TheInflationShapesBlendByTheSize)
{
    // The initial shape fades out from 0 to 0.5 while the medium one grows, and from 0.5 to 1 the
    // medium one gives way to the large. At 0.75 that is half medium and half large. Sizes outside
    // 0 to 1 are held at the nearest end.
    struct Case {
        float f;
        float initial, medium, large;
    } cases[] = {{0.25f, 0.5f, 0.5f, 0.0f}, {0.75f, 0.0f, 0.5f, 0.5f}, {1.2f, 0.0f, 0.0f, 1.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f}, {-0.1f, 1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        float w[BalloonShape::kTargetCount];
        // State 1 is not deflating, so the flap is not computed and its phase may be null.
        BalloonShape::ComputeWeights(c.f, 1, 0.1f, nullptr, w);
        EXPECT_FLOAT_EQ(w[BalloonShape::kInitialInflate], c.initial) << c.f;
        EXPECT_FLOAT_EQ(w[BalloonShape::kMediumInflate], c.medium) << c.f;
        EXPECT_FLOAT_EQ(w[BalloonShape::kLargeInflate], c.large) << c.f;
    }
}

TEST(BalloonShapeTest, SpecularGrowsFromTheMinimumSize)
{
    // Below the minimum size there is no shine at all; at 0.3 it starts at 0.05, and above 1 it
    // stays at 1.
    EXPECT_FLOAT_EQ(BalloonShape::Specular(0.29f), 0.0f);
    EXPECT_FLOAT_EQ(BalloonShape::Specular(0.3f), 0.05f);
    EXPECT_FLOAT_EQ(BalloonShape::Specular(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(BalloonShape::Specular(1.2f), 1.0f);
}

TEST(BalloonShapeTest, TheFlapGrowsAsTheBalloonEmptiesBelowHalf)
{
    // The amplitude is the share of the lower half already lost: (0.5 - 0.1) / 0.5 = 0.8 at size
    // 0.1. It is 0 above a half and is held at 1 for sizes below 0.
    struct Case {
        float f;
        float amplitude;
    } cases[] = {{0.6f, 0.0f}, {0.1f, 0.8f}, {-0.2f, 1.0f}};
    for (const Case& c : cases) {
        // A quarter turn of the flap: sin = 1.
        float phase = 3.14159265f / 2.0f - BalloonShape::kFlapSpeed * 0.01f;
        float w[BalloonShape::kTargetCount];
        BalloonShape::ComputeWeights(c.f, 2, 0.01f, &phase, w);
        EXPECT_NEAR(w[BalloonShape::kLeftDeflate], c.amplitude, 1e-5f) << c.f;
        // The sign of the sine picks the side: positive bends the left, negative the right, and
        // the other side stays at 0.
        EXPECT_FLOAT_EQ(w[BalloonShape::kRightDeflate], 0.0f);
        // Three quarters: the other side.
        phase = 3.0f * 3.14159265f / 2.0f - BalloonShape::kFlapSpeed * 0.01f;
        BalloonShape::ComputeWeights(c.f, 2, 0.01f, &phase, w);
        EXPECT_NEAR(w[BalloonShape::kRightDeflate], c.amplitude, 1e-5f) << c.f;
        EXPECT_FLOAT_EQ(w[BalloonShape::kInitialDeflate], 0.0f);
    }
    // No flap unless deflating.
    float phase = 1.0f;
    float w[BalloonShape::kTargetCount];
    BalloonShape::ComputeWeights(0.1f, 1, 0.01f, &phase, w);
    // The size is below a half here, but the state is not deflating, so even the phase must stand
    // still.
    EXPECT_FLOAT_EQ(phase, 1.0f);
    EXPECT_FLOAT_EQ(w[BalloonShape::kLeftDeflate] + w[BalloonShape::kRightDeflate], 0.0f);
}

TEST(BalloonShapeTest, TheRingShowsWhileFreeOrOnTheFinger)
{
    // Visible in state 1 while untied, and in state 0 while held at a point. Any real holder hides
    // it, and so does state 2, deflating, even when untied.
    EXPECT_TRUE(BalloonShape::RingVisible(1, Balloon::kAttachNone));
    EXPECT_TRUE(BalloonShape::RingVisible(0, Balloon::kAttachPoint));
    EXPECT_FALSE(BalloonShape::RingVisible(1, Balloon::kAttachObject));
    EXPECT_FALSE(BalloonShape::RingVisible(1, Balloon::kAttachCharacter));
    EXPECT_FALSE(BalloonShape::RingVisible(2, Balloon::kAttachNone));
}

TEST(BalloonShapeTest, TheStringSagsOnlyWithinItsLengthAndNeverGoesNaN)
{
    const pp::Vec3 top{0.0f, 1.0f, 0.0f};
    // Ends 0.8 m apart (squared 0.64, below L² = 1 but not below L = 1 in
    // squared terms): a string of 1 m sags.
    const pp::Vec3 sag = BalloonShape::SagPoint(pp::Vec3{0.8f, 1.0f, 0.0f}, top, 1.0f);
    EXPECT_LT(sag.y, 1.0f);
    EXPECT_TRUE(std::isfinite(sag.x) && std::isfinite(sag.y) && std::isfinite(sag.z));
    // Ends a full length apart: straight.
    const pp::Vec3 straight = BalloonShape::SagPoint(pp::Vec3{1.0f, 1.0f, 0.0f}, top, 1.0f);
    EXPECT_FLOAT_EQ(straight.x, 0.5f);
    EXPECT_FLOAT_EQ(straight.y, 1.0f);
    // All the reach horizontal but a rise too (c = 1 inside the length):
    // straight, not NaN.
    const pp::Vec3 level = BalloonShape::SagPoint(pp::Vec3{0.015f, 1.001f, 0.0f}, top, 0.015f);
    EXPECT_TRUE(std::isfinite(level.x) && std::isfinite(level.y));
    // Straight down: no sideways sag.
    const pp::Vec3 hanging = BalloonShape::SagPoint(pp::Vec3{0.0f, 1.5f, 0.0f}, top, 1.0f);
    EXPECT_FLOAT_EQ(hanging.x, 0.0f);
    EXPECT_FLOAT_EQ(hanging.y, 1.25f);
}

TEST(BalloonShapeTest, AFreeStringEndFollowsTheKnotInSmallSteps)
{
    const pp::Vec3 knot{0.0f, 2.0f, 0.0f};
    // The end is put at the free length from the knot along the old direction, whether it was a
    // metre away or, as below, a single centimetre.
    const pp::Vec3 far = BalloonShape::FollowFreeEnd(knot, pp::Vec3{0.0f, 1.0f, 0.0f});
    EXPECT_NEAR((far - knot).length(), BalloonShape::kFreeStringLength, 1e-5f);
    const pp::Vec3 close = BalloonShape::FollowFreeEnd(knot, pp::Vec3{0.0f, 1.99f, 0.0f});
    EXPECT_NEAR(close.y, 2.0f - BalloonShape::kFreeStringLength, 1e-5f);
}

} // namespace

namespace {

using namespace balloontest;

TEST_F(BalloonTest, ABalloonOfACharacterThatWentIsUntied)
{
    Balloon* balloon = MakeBalloon();
    ASSERT_TRUE(balloon->AttachToCharacter(g_answers.parts["head"], pp::Vec3{0.0f, 1.0f, 2.75f}, Character(), 2));
    g_answers.hasCharacter = false;
    // The balloon finds out on its own update that the character is gone. It must also drop the
    // holder's actor, or later steps would use a body that may no longer exist.
    balloon->Update(1.0f / 60.0f);
    EXPECT_FALSE(balloon->IsAttached());
    EXPECT_EQ(balloon->GetHolderActor(), nullptr);
}

// The collision sphere is the drawn balloon's size, sitting on the knot;
// before the balloon is drawn it is the object file's sphere scaled by the
// inflation.
TEST_F(BalloonTest, TheCollisionSphereIsTheDrawnShapesSizeOnTheKnot)
{
    Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(pp::Vec3{0.0f, 1.0f, 0.0f}), 0, m_world);
    ASSERT_NE(balloon, nullptr);
    // Reads the shape anew at each call, since SetInflation can change it, and insists that the
    // body has exactly one. The pair is the radius and the height of the centre above the body's
    // origin.
    const auto sphere = [&] {
        pp::Shape* shape = nullptr;
        EXPECT_EQ(balloon->GetBody()->getShapes(std::span<pp::Shape*>(&shape, 1)), 1u);
        return std::pair{std::get<pp::SphereGeometry>(shape->geometry()).radius, shape->localPose().p.y};
    };
    balloon->SetInflation(1.0f);
    // The radius at inflation 1 with nothing drawn yet is the object file's own sphere, the
    // measure for the cases that are scaled.
    const float full = sphere().first;
    ASSERT_GT(full, 0.0f);
    struct Case {
        float inflation, drawn, radius;
    };
    // A positive drawn radius wins over the inflation. With 0 or a negative one the file's sphere
    // is scaled, though never below a tenth: inflation 0.01 gives 0.1 of the full radius.
    const Case cases[] = {{0.5f, 0.0f, 0.5f * full}, {0.5f, 0.12f, 0.12f}, {0.3f, 0.05f, 0.05f},
                          {0.01f, 0.0f, 0.1f * full}, {0.8f, -1.0f, 0.8f * full}};
    for (const Case& c : cases) {
        // Set before SetInflation, because that call is what resizes the sphere and asks for the
        // drawn radius.
        g_answers.drawnRadius = c.drawn;
        balloon->SetInflation(c.inflation);
        const auto [radius, height] = sphere();
        EXPECT_NEAR(radius, c.radius, 1e-5f) << c.inflation << " " << c.drawn;
        // A centre as high as the radius puts the lowest point of the sphere on the knot at every
        // size.
        EXPECT_NEAR(height, c.radius, 1e-5f) << c.inflation << " " << c.drawn;
    }
    DynamicObject::Delete(balloon);
}

} // namespace
