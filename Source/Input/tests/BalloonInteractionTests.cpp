// Blowing up and carrying balloons, against a recording fake of the balloon
// operations, in the interaction fixture's world.

#include "InteractionFixture.h"

#include "Interactions/BalloonInteraction.h"

#include "BodyMotion.h"
#include "platform/physics/RigidDynamic.h"

#include <algorithm>
#include <cmath>

using inputtest::Answers;
using inputtest::Heard;

namespace {

// The balloons' side: the touch list and what was done to which balloon.
struct FakeBalloons {
    std::vector<Interaction*> touches;
    std::vector<std::string> calls;
    DynamicObject* next = nullptr;
    int32_t capacity = 5;
};

FakeBalloons& Fake()
{
    static FakeBalloons fake;
    return fake;
}

Vector4 TargetOf(Interaction* touch)
{
    Vector4 p;
    touch->GetTargetPosition(&p);
    return p;
}

// The balloons as the fake keeps them, and the one object a test may call
// a balloon (none unless it says so).
class FakeBalloonWorld final : public InteractionBalloons::World {
public:
    DynamicObject* Create(const Vector4&) override
    {
        Fake().calls.push_back("create");
        return Fake().next;
    }
    void Pop(DynamicObject*) override
    {
        Fake().calls.push_back("pop");
        blowing = false;
    }
    bool RegisterTouch(Interaction* touch) override
    {
        if (static_cast<int32_t>(Fake().touches.size()) >= Fake().capacity)
            return false;
        Fake().touches.push_back(touch);
        return true;
    }
    void RemoveTouch(Interaction* touch) override
    {
        auto& t = Fake().touches;
        t.erase(std::remove(t.begin(), t.end(), touch), t.end());
    }
    bool IsTouchNearOther(Interaction* touch) const override
    {
        const Vector4 p = TargetOf(touch);
        for (Interaction* other : Fake().touches) {
            if (other == touch)
                continue;
            const Vector4 q = TargetOf(other);
            if ((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z) < 0.5f)
                return true;
        }
        return false;
    }
    void AttachAtPoint(DynamicObject*, platform::physics::RigidActor* actor, const Vector4&) override
    {
        Fake().calls.push_back("attachAtPoint");
        if (tracksTies && tieable)
            tiedTo = actor;
    }
    void Detach(DynamicObject*) override
    {
        Fake().calls.push_back("detach");
        tiedTo = nullptr;
    }
    const platform::physics::RigidActor* TiedTo(const DynamicObject*) const override { return tiedTo; }
    bool IsBlowingUp(const DynamicObject*) const override { return blowing; }
    bool IsBalloon(const DynamicObject* object) const override { return balloon && object == balloon; }
    bool CanBeCarried(const DynamicObject*) const override { return full; }

    const DynamicObject* balloon = nullptr;
    bool full = true;
    // Ties kept (tracksTies), refused while the balloon is too small
    // (!tieable); a balloon still being blown up until it is let go.
    bool tracksTies = false;
    bool tieable = true;
    bool blowing = false;
    const platform::physics::RigidActor* tiedTo = nullptr;
};
class BalloonTest : public inputtest::InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        Fake() = FakeBalloons();
    }
    BalloonInteraction* Inflate(float x, float z)
    {
        return TAV_NEW(Interaction::GetMemoryId())
            BalloonInteraction(touch, Vector4(x, 0.0f, z, 1.0f), fakeWorld, game);
    }

    // The balloons the interactions are handed, and a dispatch over them.
    FakeBalloonWorld fakeWorld;
    GestureDispatch balloonDispatch{inputtest::TheFixtureGame(), fakeWorld};
};

TEST_F(BalloonTest, ASecondFingerCloseByWaitsUntilTheFirstLetsGo)
{
    Fake().next = AddObject("Fluff");
    BalloonInteraction* first = Inflate(0.0f, 0.0f);
    EXPECT_EQ(first->balloon, Fake().next);
    // Squared horizontal distance 0.41: near.
    BalloonInteraction* second = Inflate(0.5f, 0.4f);
    EXPECT_TRUE(second->registered);
    EXPECT_EQ(second->balloon, nullptr);
    second->Update(1.0f / 30.0f);
    EXPECT_EQ(second->balloon, nullptr);
    TAV_DELETE(first);
    second->Update(1.0f / 30.0f);
    EXPECT_NE(second->balloon, nullptr);
    // A third finger far away blows its own at once.
    BalloonInteraction* third = Inflate(3.0f, 0.0f);
    EXPECT_NE(third->balloon, nullptr);
    TAV_DELETE(second);
    TAV_DELETE(third);
    EXPECT_EQ(std::count(Fake().calls.begin(), Fake().calls.end(), "pop"), 3);
}

TEST_F(BalloonTest, AnUnregisteredFingerNeverBlowsABalloon)
{
    Fake().capacity = 0;
    Fake().next = AddObject("Fluff");
    BalloonInteraction* finger = Inflate(0.0f, 0.0f);
    finger->Update(1.0f / 30.0f);
    EXPECT_FALSE(finger->registered);
    EXPECT_EQ(finger->balloon, nullptr);
    TAV_DELETE(finger);
    EXPECT_TRUE(Fake().calls.empty());
}

TEST_F(BalloonTest, TheInflatingFingerIsCarriedOffFromFiftyPixelsNotFortyNine)
{
    for (const auto& [dx, converts] : {std::pair{49.0f, false}, std::pair{50.0f, true}}) {
        Fake().next = AddObject("Fluff");
        BalloonInteraction* finger = Inflate(0.0f, 0.0f);
        finger->currentPixelPosition.x = finger->startPixelPosition.x + dx;
        finger->Update(1.0f / 30.0f);
        EXPECT_EQ(finger->IsActive(), !converts) << dx;
        EXPECT_EQ(InteractionList::GetPendingCount(), converts ? 1u : 0u) << dx;
        // The carry took the balloon: the inflation lets go of nothing.
        EXPECT_EQ(finger->balloon == nullptr, converts) << dx;
        TAV_DELETE(finger);
        InteractionList::Shutdown();
    }
}

// A balloon the blowing finger carries off before it is big enough to tie
// is tied to the carry as soon as it can be, once; the finger lifted lets
// it go first, as lifting the blowing finger does, and then unties it from
// the carry. A full balloon carried is tied once and never let go so.
TEST_F(BalloonTest, ABalloonCarriedOffWhileBlownUpIsTiedOnceItCanBeAndLetGoWhenTheFingerLifts)
{
    fakeWorld.tracksTies = true;
    for (const bool blowing : {true, false}) {
        Fake() = FakeBalloons();
        fakeWorld.blowing = blowing;
        fakeWorld.tieable = !blowing;
        fakeWorld.tiedTo = nullptr;
        Fake().next = AddObject("Fluff");
        BalloonInteraction* finger = Inflate(0.0f, 0.0f);
        ASSERT_NE(finger->balloon, nullptr);
        auto* carry = TAV_NEW(Interaction::GetMemoryId()) BalloonGrabInteraction(*finger);
        ASSERT_NE(carry->dragActor, nullptr);
        const platform::physics::RigidActor* drag = BodyMotion::ActorOf(carry->dragActor);
        EXPECT_EQ(fakeWorld.tiedTo == drag, !blowing);
        carry->Update(1.0f / 30.0f);
        EXPECT_EQ(fakeWorld.tiedTo == drag, !blowing);
        fakeWorld.tieable = true;  // grown big enough
        carry->Update(1.0f / 30.0f);
        carry->Update(1.0f / 30.0f);
        EXPECT_EQ(fakeWorld.tiedTo, drag) << blowing;
        EXPECT_EQ(std::count(Fake().calls.begin(), Fake().calls.end(), "attachAtPoint"), blowing ? 3 : 1);
        carry->OnTouchEnded();
        const auto pop = std::find(Fake().calls.begin(), Fake().calls.end(), "pop");
        const auto untie = std::find(Fake().calls.begin(), Fake().calls.end(), "detach");
        EXPECT_EQ(pop != Fake().calls.end(), blowing);
        ASSERT_NE(untie, Fake().calls.end());
        if (blowing) {
            EXPECT_LT(pop, untie);
        }
        TAV_DELETE(carry);
        TAV_DELETE(finger);
    }
}

TEST_F(BalloonTest, ACarriedBalloonThrownPostsFiftyFiveCaughtPostsNothing)
{
    struct Case {
        float speed;
        bool caught;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {4.0f, false, {"52,3", "55,3"}},
        {1.0f, false, {"52,3", "54,2"}},
        {4.0f, true, {"52,3"}},
    };
    for (const Case& c : cases) {
        Heard().clear();
        DynamicObject* balloon = AddObject("Fluff");
        auto* body = static_cast<platform::physics::RigidDynamic*>(balloon->GetPhysics()->GetRootActor());
        auto* carry = TAV_NEW(Interaction::GetMemoryId()) BalloonGrabInteraction(touch, balloon, fakeWorld, game);
        ASSERT_NE(carry->dragActor, nullptr);
        EXPECT_TRUE(carry->HoldsActor(body));
        carry->caught = c.caught;
        body->setLinearVelocity(platform::physics::Vec3(c.speed, 0.0f, 0.0f));
        carry->OnTouchEnded();
        EXPECT_EQ(Heard(), c.events) << c.speed << "," << c.caught;
        carry->End();
        carry->End();
        TAV_DELETE(carry);
    }
}

// A hold on a balloon in the world carries it by its string when it is
// full and no finger holds it yet; a tap (which pops it through the object
// itself) and a hold on a balloon too small to carry make no interaction.
TEST_F(BalloonTest, AHoldOnABalloonCarriesItATapOrASmallBalloonMakesNothing)
{
    DynamicObject* balloon = AddObject("Fluff");
    fakeWorld.balloon = balloon;
    DynamicObject* crate = AddObject("", "", 3.0f);

    EXPECT_EQ(balloonDispatch.GetObjectInteraction(balloon, RecordOn(balloon, 0), &touch), nullptr);
    fakeWorld.full = false;
    EXPECT_EQ(balloonDispatch.GetObjectInteraction(balloon, RecordOn(balloon, 1), &touch), nullptr);
    fakeWorld.full = true;
    Interaction* carry = balloonDispatch.GetObjectInteraction(balloon, RecordOn(balloon, 1), &touch);
    auto* grab = dynamic_cast<BalloonGrabInteraction*>(carry);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->balloon, balloon);
    EXPECT_EQ(std::count(Fake().calls.begin(), Fake().calls.end(), "attachAtPoint"), 1);
    // Another finger on the carried balloon gets nothing.
    EXPECT_EQ(balloonDispatch.GetObjectInteraction(balloon, RecordOn(balloon, 1), &touch), nullptr);
    // Anything else still gets its drag.
    Interaction* drag = balloonDispatch.GetObjectInteraction(crate, RecordOn(crate, 1), &touch);
    EXPECT_NE(drag, nullptr);
    EXPECT_EQ(dynamic_cast<BalloonGrabInteraction*>(drag), nullptr);
    TAV_DELETE(drag);
    TAV_DELETE(grab);
}

} // namespace

namespace {

using Reach = BalloonGrabInteraction::ReachState;

std::vector<std::string> Requests(const BalloonGrabInteraction::ReachDecision& d)
{
    std::vector<std::string> out;
    for (const char* r : d.requests)
        if (r)
            out.emplace_back(r);
    return out;
}

TEST(BalloonReach, AnIdleTumboReachesForANearBalloonInFrontByItsSideDepthIgnored)
{
    // The chest point is 0.7 above the root at the origin.
    Reach idle;
    struct Case {
        Vector4 p;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        // 1.9 off in x and y together is beyond 1.5: too far.
        {Vector4(1.4f, 0.7f + 1.3f, 0.0f, 1.0f), {}},
        // Near in x and y but 5 deep: still near.
        {Vector4(1.0f, 0.7f, 5.0f, 1.0f), {"BalloonGrabLeft"}},
        {Vector4(-1.0f, 0.7f, 0.5f, 1.0f), {"BalloonGrabRight"}},
        // Behind the Tumbo (dir.z <= -0.25): no reach.
        {Vector4(0.2f, 0.7f, -1.0f, 1.0f), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Requests(BalloonGrabInteraction::Decide(idle, c.p)), c.requests) << c.p.x << "," << c.p.z;
    // With the left hand holding one, the right reaches whatever the side.
    Reach holding;
    holding.holdLeft = true;
    EXPECT_EQ(Requests(BalloonGrabInteraction::Decide(holding, Vector4(1.0f, 0.7f, 0.5f, 1.0f))),
              std::vector<std::string>{"BalloonGrabRight"});
    Reach busy;
    busy.idle = false;
    EXPECT_TRUE(Requests(BalloonGrabInteraction::Decide(busy, Vector4(1.0f, 0.7f, 0.5f, 1.0f))).empty());
}

TEST(BalloonReach, TheReachingHandCatchesWithinEightCentimetresAndAMetreDeep)
{
    Reach reaching;
    reaching.grabLeft = true;
    reaching.leftHand = QMP::Vector3(0.5f, 1.0f, 0.3f);
    struct Case {
        Vector4 p;
        int32_t caughtBy;
        const char* request;
    };
    const Case cases[] = {
        {Vector4(0.55f, 1.05f, 1.2f, 1.0f), 0, "BalloonGrabSuccess"},
        {Vector4(0.56f, 1.06f, 0.3f, 1.0f), -1, nullptr},
        {Vector4(0.5f, 1.0f, 1.31f, 1.0f), -1, nullptr},
        // Far beyond 2.0 from the chest: the reach is given up.
        {Vector4(3.0f, 1.0f, 0.3f, 1.0f), -1, "BalloonGrabFail"},
    };
    for (const Case& c : cases) {
        const BalloonGrabInteraction::ReachDecision d = BalloonGrabInteraction::Decide(reaching, c.p);
        EXPECT_TRUE(d.interestOn);
        EXPECT_EQ(d.caughtBy, c.caughtBy) << c.p.x << "," << c.p.z;
        EXPECT_EQ(d.requests[0] ? std::string(d.requests[0]) : std::string(), c.request ? c.request : "")
            << c.p.x << "," << c.p.z;
    }
    // 1.9 from the chest in x and y but 5 deep: still near, the reach goes on.
    EXPECT_TRUE(Requests(BalloonGrabInteraction::Decide(reaching, Vector4(1.4f, 2.0f, 5.0f, 1.0f))).empty());
    // The balloon crosses to the right side while the left hand reaches.
    EXPECT_EQ(Requests(BalloonGrabInteraction::Decide(reaching, Vector4(-1.0f, 0.7f, 0.3f, 1.0f))),
              (std::vector<std::string>{"BalloonGrabRight", "BalloonReleaseLeft"}));
}

} // namespace
