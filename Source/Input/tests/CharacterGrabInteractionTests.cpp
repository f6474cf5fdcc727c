/*
 * Exercises the character grab at three levels: the pure stretch limit, the reaction state
 * machine, and the count of live grabs that decides when the character is released. The state
 * machine tests set the state and timer by hand, script the random draws and call
 * RunReactionMachine directly. The release tests create grabs in pairs and read the events they
 * post from Heard. The live count is shared by all grabs, so each round has to bring it back to
 * zero before the next begins.
 */
#include "InteractionFixture.h"

#include "Interactions/CharacterGrabInteraction.h"

#include <cmath>
#include <algorithm>
#include <deque>

namespace pp = platform::physics;
using inputtest::Heard;
using G = CharacterGrabInteraction;

namespace {

// Scripted draws for the reaction machine.
std::deque<float>& Draws()
{
    // One queue serves the whole file; a test assigns it afresh before running the machine, so
    // draws left over from an earlier case are not carried on.
    static std::deque<float> draws;
    return draws;
}

// A plain function, so it can be assigned to a grab's random member. Once the script runs out it
// returns 0, so a case that draws more often than listed still gives the same result each time.
float NextDraw()
{
    if (Draws().empty())
        return 0.0f;
    const float r = Draws().front();
    Draws().pop_front();
    return r;
}

// A grab whose body leaves at the velocity the test sets.
class MovingGrab : public CharacterGrabInteraction {
public:
    MovingGrab(const ExtendedTouchEvent& touch, int32_t limb)
        : CharacterGrabInteraction(touch, nullptr, limb, 3, inputtest::TheFixtureGame())
    {
    }
    // Replaces the measured velocity, so the release speed is exactly the test's number, whatever
    // the physics does.
    void GetDraggedVelocity(Vector4* out) override { *out = velocity; }
    Vector4 velocity;
};

using CharacterGrabTest = inputtest::InteractionTest;

TEST(CharacterGrabStretchTest, TheAllowedStretchShrinksWithFingersAndAFarFingerLetsGo)
{
    struct Case {
        pp::Vec3 s;
        int32_t fingers;
        int32_t hands;
        pp::Vec3 expected;
        bool letGo;
    };
    // With two fingers the limit is 0.5 / 1.75, about 0.286. h is the sideways part left when a
    // height of 0.1 is kept within that length: sqrt(0.0816 - 0.01), about 0.268.
    const float m2 = 0.5f / 1.75f;
    const float h = std::sqrt(m2 * m2 - 0.1f * 0.1f);
    // One finger with empty hands scales the whole vector: (0.48, 0.64) is 0.8 long, so it is
    // multiplied by 0.625 to give (0.3, 0.4). The several-finger rule limits the height first and
    // gives the sideways part what remains: for (0.6, 0.3) with a limit of 0.5, y stays 0.3 and x
    // becomes sqrt(0.25 - 0.09) = 0.4. If the height alone uses up the limit, x drops to 0.
    const Case cases[] = {
        {pp::Vec3(0.0f, 0.8f, 0.0f), 1, 0, pp::Vec3(0.0f, 0.5f, 0.0f), false},
        {pp::Vec3(0.48f, 0.64f, 0.0f), 1, 0, pp::Vec3(0.3f, 0.4f, 0.0f), false},
        {pp::Vec3(0.3f, 0.2f, 0.0f), 1, 0, pp::Vec3(0.3f, 0.2f, 0.0f), false},
        {pp::Vec3(0.0f, 0.6f, 0.0f), 2, 0, pp::Vec3(0.0f, m2, 0.0f), true},
        {pp::Vec3(0.05f, 0.4f, 0.0f), 2, 0, pp::Vec3(0.0f, m2, 0.0f), false},
        {pp::Vec3(0.05f, -0.4f, 0.0f), 2, 0, pp::Vec3(0.0f, -m2, 0.0f), false},
        {pp::Vec3(0.4f, 0.1f, 0.0f), 2, 0, pp::Vec3(h, 0.1f, 0.0f), false},
        // Holding something, one finger follows the several-finger rule.
        {pp::Vec3(0.0f, 0.8f, 0.0f), 1, 1, pp::Vec3(0.0f, 0.5f, 0.0f), false},
        {pp::Vec3(0.6f, 0.3f, 0.0f), 1, 1, pp::Vec3(0.4f, 0.3f, 0.0f), false},
    };
    for (const Case& c : cases) {
        bool letGo = false;
        const pp::Vec3 r = G::LimitStretch(c.s, c.fingers, c.hands, &letGo);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.s.x << "," << c.s.y << " n" << c.fingers;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.s.x << "," << c.s.y << " n" << c.fingers;
        EXPECT_NEAR(r.z, c.expected.z, 1e-5f);
        EXPECT_EQ(letGo, c.letGo) << c.s.x << "," << c.s.y << " n" << c.fingers;
    }
}

TEST_F(CharacterGrabTest, OnTheGroundTheReactionFallsFreelyEveryUpdateUnlessLying)
{
    G grab(touch, nullptr, G::kLeftHand, 0, game);
    G::ReactionInputs ground;
    ground.onGround = true;
    for (int32_t state : {G::kPose, G::kNoPose, G::kWriggle, G::kReach, G::kHangingByAnkle}) {
        grab.reactionState = state;
        // Half a second is short of the one-second wait that free fall needs when held up, so the
        // change seen here comes from the ground and not from the timer.
        grab.stateTimer = 0.5f;
        grab.RunReactionMachine(ground);
        EXPECT_EQ(grab.reactionState, G::kFreeFall) << state;
    }
    grab.reactionState = G::kLying;
    grab.RunReactionMachine(ground);
    EXPECT_EQ(grab.reactionState, G::kLying);
}

TEST_F(CharacterGrabTest, HeldUpStillFreeFallBecomesNoPoseAfterASecondAndNoPoseChoosesOnlyAtFive)
{
    G grab(touch, nullptr, G::kHead, 0, game);
    grab.random = NextDraw;
    // The single draw is used on entering kNoPose, where the timer starts at 3 * 0.5 = 1.5 rather
    // than at zero. The wait for the choice at five therefore varies with the draw.
    Draws() = {0.5f};
    G::ReactionInputs held;
    grab.reactionState = G::kFreeFall;
    grab.stateTimer = 0.99f;
    grab.RunReactionMachine(held);
    EXPECT_EQ(grab.reactionState, G::kFreeFall);
    grab.stateTimer = 1.0f;
    grab.RunReactionMachine(held);
    EXPECT_EQ(grab.reactionState, G::kNoPose);
    EXPECT_FLOAT_EQ(grab.stateTimer, 1.5f); // 3 r
    grab.stateTimer = 4.99f;
    grab.RunReactionMachine(held);
    EXPECT_EQ(grab.reactionState, G::kNoPose);
}

TEST_F(CharacterGrabTest, TheNoPoseChoicesDependOnTheLimb)
{
    struct Case {
        int32_t limb;
        std::deque<float> draws;
        int32_t expected;
    };
    // Read the rows by where the first 0.9 stands. For an ankle, first place gives hanging, second
    // a pose and third a reach. With 0.9 first, the hand passes over hanging and takes the pose at
    // its second 0.9, while the head and spine rows end in a wriggle.
    const Case cases[] = {
        {G::kLeftAnkle, {0.9f, 0.2f}, G::kHangingByAnkle},
        {G::kRightAnkle, {0.1f, 0.9f, 0.2f}, G::kPose},
        {G::kRightAnkle, {0.1f, 0.1f, 0.9f, 0.2f}, G::kReach},
        {G::kLeftHand, {0.9f, 0.9f, 0.2f}, G::kPose}, // a hand never hangs by its ankle
        {G::kLeftHand, {0.1f, 0.1f, 0.9f, 0.9f}, G::kWriggle},
        {G::kHead, {0.9f, 0.9f, 0.9f, 0.9f}, G::kHeadWriggle},
        {G::kHead, {0.1f, 0.1f, 0.1f, 0.1f}, G::kWriggle},
        {G::kSpine, {0.1f, 0.1f, 0.9f, 0.2f}, G::kReach},
        {G::kSpine, {0.9f, 0.9f, 0.1f, 0.9f}, G::kWriggle},
    };
    for (const Case& c : cases) {
        G grab(touch, nullptr, c.limb, 0, game);
        grab.random = NextDraw;
        Draws() = c.draws;
        grab.reactionState = G::kNoPose;
        // Exactly the threshold, so a single run of the machine makes the choice.
        grab.stateTimer = 5.0f;
        grab.RunReactionMachine(G::ReactionInputs());
        EXPECT_EQ(grab.reactionState, c.expected) << c.limb;
    }
}

TEST_F(CharacterGrabTest, TheLastFingerLiftedReleasesAndFourMetresPerSecondIsAThrow)
{
    struct Case {
        float speed;
        const char* event;
    };
    // The two speeds lie on either side of the limit, which itself counts as a throw.
    for (const Case& c : {Case{3.99f, "54,2"}, Case{4.0f, "55,3"}}) {
        auto* first = new MovingGrab(touch, G::kLeftHand);
        auto* second = new MovingGrab(touch, G::kRightHand);
        first->velocity = second->velocity = Vector4(0.0f, 0.0f, c.speed, 0.0f);
        EXPECT_EQ(G::GetLiveCount(), 2);
        // Drops what the previous round's deletes posted, so that only the lifting fingers are
        // heard below.
        Heard().clear();
        first->OnTouchEnded();
        // Another finger still holds the character, so this lift lowers the count from 2 to 1 and
        // posts no release.
        EXPECT_TRUE(Heard().empty()) << c.speed;
        EXPECT_EQ(G::GetLiveCount(), 1);
        second->OnTouchEnded();
        EXPECT_EQ(Heard(), std::vector<std::string>{c.event}) << c.speed;
        EXPECT_EQ(G::GetLiveCount(), 0);
        delete first;
        delete second;
        // Both grabs were already counted out when their fingers lifted; deleting them must not
        // count them out a second time.
        EXPECT_EQ(G::GetLiveCount(), 0);
    }
}

TEST_F(CharacterGrabTest, AGrabEndedBeforeItsFingerLiftsLetsGoAtOnceAndOnlyOnce)
{
    auto* ended = new G(touch, nullptr, G::kLeftHand, 0, game);
    auto* held = new G(touch, nullptr, G::kRightHand, 0, game);
    Heard().clear();
    // Ended by the list (a bulk end, the stretch limit, the tickle hand-over):
    // the other finger is the only one left at once.
    ended->Finish();
    EXPECT_EQ(G::GetLiveCount(), 1);
    ended->End(); // again, and without any interest registered
    EXPECT_EQ(G::GetLiveCount(), 1);
    EXPECT_TRUE(Heard().empty());
    // The ended grab no longer counts, so this is the last finger and its lift posts the release.
    held->OnTouchEnded();
    EXPECT_EQ(Heard(), std::vector<std::string>{"54,2"});
    ended->OnTouchEnded(); // its finger lifts later: nothing more
    EXPECT_EQ(Heard(), std::vector<std::string>{"54,2"});
    delete ended;
    delete held;
    EXPECT_EQ(G::GetLiveCount(), 0);
    // Heard held just the release before the deletes, so both of these entries come from them, one
    // for each grab.
    EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "53,0"), 2);
}

TEST_F(CharacterGrabTest, AShakingGrabTicklesUnlessItHoldsAHand)
{
    for (int32_t limb : {G::kLeftHand, G::kRightHand, G::kHead, G::kLeftAnkle, G::kSpine}) {
        auto* shaken = new G(touch, nullptr, limb, 0, game);
        G other(touch, nullptr, G::kRightHand, 0, game); // two fingers: not a single grab
        for (int frame = 0; frame < 30 && shaken->IsActive(); ++frame) {
            // The sideways movement reverses every frame and the vertical one turns negative every
            // third frame, which gives a shake with no steady direction. The loop stops as soon as
            // the grab gives way to the tickle.
            shaken->frameMovement = Vector4(frame % 2 ? 0.05f : -0.05f, frame % 3 ? 0.05f : -0.05f, 0.0f, 0.0f);
            shaken->CreateInteractionFromParent();
        }
        const bool hand = limb == G::kLeftHand || limb == G::kRightHand;
        // For the other limbs the tickle waits in the pending list and the grab is inactive; a
        // hand grab stays active after all 30 frames.
        EXPECT_EQ(InteractionList::GetPendingCount(), hand ? 0u : 1u) << limb;
        EXPECT_EQ(shaken->IsActive(), hand) << limb;
        delete shaken;
        // Empties the pending list, otherwise the next limb's count would include this tickle.
        InteractionList::Shutdown();
    }
}

} // namespace
