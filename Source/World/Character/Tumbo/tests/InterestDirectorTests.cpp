/*
 * Checks how the interest director picks what a character looks at, and how the look-at, the view
 * cone and the blink follow from that. FakeInterestHost stands in for the character: tests set its
 * body, flags, parameters and subject, run Update or ask an interest directly, then read back the
 * parameters written and the number of calls made. BareDirector starts empty so that a test
 * controls what competes, while InterestDirector_Tumbo brings its own interests through
 * Initialise. Interests live in a fixed set of slots and are reached through handles, which go
 * stale once their interest is removed or replaced.
 */
#include "Emotion/InterestDirector.h"
#include "Emotion/InterestTypes.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "CountingNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

// A character standing at the origin facing +z, its head 1.5 m up.
class FakeInterestHost final : public InterestHost {
public:
    bool HasFlag(uint32_t set, uint32_t flag) const override
    {
        // The counters are mutable because the host's questions are const. This one shows whether
        // an answer was fetched afresh or came from a stored value.
        ++flagQuestions;
        // A flag counts as set only when asked for in one of these two sets; for another set the
        // answer is false whatever the test inserted.
        return flags.count(flag) != 0 && (set == AnimNetworkInstance::kAllFlags || set == AnimNetworkInstance::kMainFlags);
    }
    bool HasSampledEvent(int32_t value) const override { return events.count(value) != 0; }
    float GetControlParameter(const char* name) const override
    {
        const auto found = parameters.find(name);
        // A parameter nobody has set reads as 0, and the lookup adds no entry, so tests can still
        // use count to see whether a name was written.
        return found == parameters.end() ? 0.0f : found->second;
    }
    void SetControlParameter(const char* name, float value) override
    {
        parameters[name] = value;
        // Scalar and vector writes share this counter. Tests that put values straight into the
        // maps don't raise it, so it counts the director's writes alone.
        ++writes;
    }
    QMP::Vector3 GetControlParameterVector(const char* name) const override
    {
        const auto found = vectors.find(name);
        return found == vectors.end() ? QMP::Vector3() : found->second;
    }
    void SetControlParameterVector(const char* name, const QMP::Vector3& value) override
    {
        vectors[name] = value;
        ++writes;
    }
    QMP::Vector3 GetJointPosition(int32_t tracker) const override
    {
        // Every joint hangs off hip, so moving hip moves the whole body: tracker 10 is the head at
        // 1.5 m, tracker 1 sits at 0.5 m and the others are at the hip itself.
        if (tracker == 10)
            return QMP::Vector3(hip.x, hip.y + 1.5f, hip.z, 1.0f);
        if (tracker == 1)
            return QMP::Vector3(hip.x, hip.y + 0.5f, hip.z, 1.0f);
        return hip;
    }
    QMP::Quat GetJointOrientation(int32_t) const override
    {
        ++orientationReads;
        return QMP::Quat::identity();
    }
    QMP::Vector3 GetRootForward() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    bool GetHeadFrame(QMP::Vector3* outPosition, QMP::Quat* outRotation) const override
    {
        *outPosition = GetJointPosition(10);
        *outRotation = QMP::Quat::identity();
        return true;
    }
    QMP::Vector3 GetCameraPosition() const override { return camera; }
    int32_t GetCurrentRoutineKind() const override { return -1; }
    float GetDeflectSkill() const override { return 0.0f; }
    void ReadSubjects(const int32_t*, const void* const*, int32_t count, InterestSubject* out) const override
    {
        ++subjectCalls;
        // Calls and lanes are counted apart, so eight subjects read in one call can be told from
        // eight calls reading one each. Every lane gets the same subject, whatever its address.
        subjectReads += count;
        for (int32_t i = 0; i < count; ++i)
            out[i] = subject;
    }
    // A fixed draw makes the random parts exact: a blink interval of 2 to 5 s comes out as 2 + 0.5
    // * 3 = 3.5 s.
    float Random() override { return 0.5f; }
    uint32_t Answer(const InterestQuestion* questions, int32_t count) const override
    {
        ++answerCalls;
        // Only counts the batch; the base class does the answering, so batched questions follow
        // the same flags and events as single ones.
        return InterestHost::Answer(questions, count);
    }

    QMP::Vector3 hip{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 camera{0.0f, 1.5f, 5.0f, 1.0f};
    std::set<uint32_t> flags;
    std::set<int32_t> events;
    std::map<std::string, float> parameters;
    std::map<std::string, QMP::Vector3> vectors;
    InterestSubject subject;
    int32_t writes = 0;
    mutable int32_t subjectCalls = 0;
    mutable int32_t flagQuestions = 0;
    mutable int32_t answerCalls = 0;
    mutable int32_t subjectReads = 0;
    mutable int32_t orientationReads = 0;
};

// A director with nothing registered at the start.
class BareDirector final : public InterestDirector {
public:
    using InterestDirector::InterestDirector;

protected:
    // The tests that use this class skip Initialise and register what they need themselves.
    void InitialiseInternal() override {}
};

// A forced interest needs no entity and no place in view to rate at the top, so two of them make a
// dependable tie.
InterestDescriptor Forced()
{
    InterestDescriptor d;
    d.forced = true;
    return d;
}

// The Tumbo registers a destination each time it sets off somewhere and
// drops it on arrival, many times a minute: no interest is allocated.
TEST(InterestDirector, RegisteringAndRemovingInterestsAllocatesNothing)
{
    FakeInterestHost host;
    BareDirector director(host);
    // Only the addresses matter. Each is different because registering the same subject again
    // would replace its interest instead of filling another slot.
    int subjects[BareDirector::kCapacity] = {};
    const int32_t types[] = {kInterestNone,   kInterestCamera, kInterestAIObject, kInterestDynamicObject,
                             kInterestProjectile, kInterestGrabPoint, kInterestHazard, kInterestDestination,
                             kInterestGround, kInterestBored};
    InterestHandle handles[BareDirector::kCapacity];
    // Taken after the host and the director are built, so their own allocations don't count.
    // Everything from here to the last check does.
    const uint64_t before = TavTest::newCalls();
    for (int round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < BareDirector::kCapacity; ++i) {
            InterestDescriptor d;
            d.subject = &subjects[i];
            handles[i] = director.RegisterInterest(types[i % 10], d);
            ASSERT_NE(director.Get(handles[i]), nullptr) << i;
            EXPECT_EQ(director.Get(handles[i])->GetType(), types[i % 10]);
        }
        // Slots are given back in a mixed order, every other one from the top and then the rest
        // from the bottom, so the next round fills slots freed in another order than they were
        // taken.
        for (int32_t i = BareDirector::kCapacity - 1; i >= 0; i -= 2)
            director.UnregisterInterest(handles[i]);
        for (int32_t i = 0; i < BareDirector::kCapacity; i += 2)
            director.UnregisterInterest(handles[i]);
        // Zero here also proves that the two loops together let go of every handle; a slot left
        // over would make the next round run out of room.
        EXPECT_EQ(director.GetCount(), 0);
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
}

TEST(InterestDirector, ReplacingASubjectsInterestMakesTheOldHandleStale)
{
    FakeInterestHost host;
    BareDirector director(host);
    int subject = 0;
    InterestDescriptor d;
    d.subject = &subject;
    const InterestHandle first = director.RegisterInterest(kInterestDynamicObject, d);
    ASSERT_NE(director.Get(first), nullptr);
    // The subject's address is its identity: a second registration for it ends the first, even
    // with another type, so the count stays at 1.
    const InterestHandle second = director.RegisterInterest(kInterestAIObject, d);
    EXPECT_EQ(director.Get(first), nullptr);
    EXPECT_EQ(director.GetCount(), 1);
    // The old owner lets go of its handle: nothing happens to the new one.
    director.UnregisterInterest(first);
    EXPECT_EQ(director.GetCount(), 1);
    ASSERT_NE(director.Get(second), nullptr);
    EXPECT_EQ(director.Get(second)->GetType(), kInterestAIObject);
    // A stale handle is accepted here as well and must not touch the interest that replaced its
    // own.
    director.ResetAttention(first);
    director.UnregisterInterest(second);
    EXPECT_EQ(director.GetCount(), 0);
    // Removing twice and removing a default handle are both harmless, so an owner needn't track
    // whether its interest is still there.
    director.UnregisterInterest(second);
    director.UnregisterInterest(InterestHandle());
    // A slot used again does not bring an old handle back.
    const InterestHandle third = director.RegisterInterest(kInterestNone, InterestDescriptor());
    // The slot number alone can't tell an old handle from a new one, so a handle also carries a
    // number that changes when its slot is used again.
    EXPECT_EQ(director.Get(second), nullptr);
    EXPECT_NE(director.Get(third), nullptr);
}

TEST(InterestDirector, ATieKeepsTheCurrentInterestAndWithNoneTheFirstRegisteredWins)
{
    FakeInterestHost host;
    BareDirector director(host);
    // Neither has a subject, so the second doesn't replace the first: interests without a subject
    // live side by side.
    const InterestHandle first = director.RegisterInterest(kInterestDestination, Forced());
    const InterestHandle second = director.RegisterInterest(kInterestDestination, Forced());
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentInterest(), director.Get(first));
    director.UnregisterInterest(first);
    // Removing the current interest clears it at once, without waiting for the next Update, so
    // nobody is left with a pointer to a removed interest.
    EXPECT_EQ(director.GetCurrentInterest(), nullptr);
    const InterestHandle third = director.RegisterInterest(kInterestDestination, Forced());
    director.Update(0.1f);
    // The tie goes by order of registration, not by slot: second is older than third, even if
    // third took the slot that first left.
    EXPECT_EQ(director.GetCurrentInterest(), director.Get(second));
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentInterest(), director.Get(second));
    EXPECT_NE(director.Get(third), nullptr);
}

TEST(InterestDirector, ATieBetweenAnObjectAndAnotherKindGoesToTheCurrentThenToTheFirstRegistered)
{
    // A forced dynamic object and an AI object in view both rate 1000.
    for (const bool objectFirst : {true, false}) {
        // The pair is tried in both orders, since an object and another kind could tie correctly
        // one way round and still favour one kind the other way.
        FakeInterestHost host;
        host.subject.state = InterestSubject::kHasEntity;
        // The AI object isn't forced, so it needs an entity and a point in view to reach 1000;
        // without them there would be no tie.
        host.subject.lookPoint = QMP::Vector3(0.0f, 0.5f, 3.0f, 1.0f);
        BareDirector director(host);
        int subjects[3] = {};
        const auto add = [&](bool object, int* subject) {
            InterestDescriptor d;
            d.subject = subject;
            d.forced = object;
            return director.RegisterInterest(object ? kInterestDynamicObject : kInterestAIObject, d);
        };
        const InterestHandle first = add(objectFirst, &subjects[0]);
        const InterestHandle second = add(!objectFirst, &subjects[1]);
        director.Update(0.1f);
        EXPECT_EQ(director.GetCurrentInterest(), director.Get(first)) << objectFirst;
        // A third interest of equal rating must not unseat the current one. Once first is gone,
        // second wins over this one because it was registered earlier.
        add(true, &subjects[2]);
        director.Update(0.1f);
        EXPECT_EQ(director.GetCurrentInterest(), director.Get(first)) << objectFirst;
        director.UnregisterInterest(first);
        director.Update(0.1f);
        EXPECT_EQ(director.GetCurrentInterest(), director.Get(second)) << objectFirst;
    }
}

TEST(InterestDirector, TheCameraWinsOverNoneThenItsAttentionFadesAndOutOfViewComesBack)
{
    FakeInterestHost host;
    InterestDirector_Tumbo director(host);
    director.Initialise();
    ASSERT_EQ(director.GetCount(), 4);
    float t = 0.0f;
    // The camera isn't current from the first frame. The limit of 1 s turns a camera that never
    // wins into a failure instead of an endless loop.
    while (!director.GetCurrentInterest() || director.GetCurrentInterest()->GetType() != kInterestCamera) {
        director.Update(0.01f);
        t += 0.01f;
        ASSERT_LT(t, 1.0f);
    }
    // The loop ends only on a camera, which makes the cast valid. The interest stays in its slot
    // until Shutdown, so the pointer can be used throughout the test, also while another interest
    // is current.
    auto* camera = static_cast<Interest_Camera*>(director.GetCurrentInterest());
    EXPECT_NEAR(camera->attention, 100.0f, 0.5f); // 100, less this frame's fade
    float fade = 0.0f;
    while (camera->attention > 5.0f) {
        director.Update(0.01f);
        fade += 0.01f;
    }
    // From 100 to 5 is 95, and 3.17 s for it means about 30 a second.
    EXPECT_NEAR(fade, 3.17f, 0.05f);
    // The head looks at the camera.
    EXPECT_NEAR(host.vectors["ControlParameters|Target"].z, 5.0f, 0.5f);
    EXPECT_NEAR(director.GetHeadTarget().z, 5.0f, 0.5f);

    // Out of view (behind the character): None takes over.
    host.camera = QMP::Vector3(0.0f, 1.5f, -5.0f, 1.0f);
    director.Update(0.01f);
    EXPECT_EQ(director.GetCurrentInterest()->GetType(), kInterestNone);
    // Losing its place doesn't reset the attention: it goes on from about 5. The 1900 updates that
    // follow are 19 s, enough to regain 95 at 5 a second.
    EXPECT_NEAR(camera->attention, 5.0f, 0.1f);
    for (int i = 0; i < 1900; ++i)
        director.Update(0.01f);
    EXPECT_NEAR(camera->attention, 100.0f, 0.1f);
    director.Shutdown();
    EXPECT_EQ(director.GetCount(), 0);
}

TEST(InterestTypes, PrioritiesOfProjectileDestinationGroundAndHazard)
{
    // The curve peaks near 0.44 and is above zero from about 0.01 to 1.38. The checks on both
    // sides of each crossing pin down where it starts and stops to count.
    EXPECT_NEAR(Interest_Projectile::Curve(0.44f), 622.6f, 0.1f);
    EXPECT_NEAR(Interest_Projectile::Curve(0.45f), 622.5f, 0.1f);
    EXPECT_NEAR(Interest_Projectile::Curve(1.0f), 344.4f, 0.1f);
    EXPECT_LT(Interest_Projectile::Curve(0.008f), 0.0f);
    EXPECT_GT(Interest_Projectile::Curve(0.01f), 0.0f);
    EXPECT_GT(Interest_Projectile::Curve(1.38f), 0.0f);
    EXPECT_LT(Interest_Projectile::Curve(1.40f), 0.0f);

    FakeInterestHost host;
    BareDirector director(host);
    const struct {
        float distance;
        float value;
        float clamped;
    } destinations[] = {{2.0f, -4.0f, 0.0f}, {6.0f, 100.0f, 100.0f}};
    for (const auto& c : destinations) {
        InterestDescriptor d;
        d.extra = QMP::Vector3(0.0f, 0.0f, c.distance, 1.0f);
        auto* destination = static_cast<Interest_Destination*>(director.Get(director.RegisterInterest(kInterestDestination, d)));
        // The test evaluates the interest itself because no Update runs. The raw priority may be
        // negative, -4 at 2 m; the clamped one stops at 0.
        destination->Evaluate();
        EXPECT_FLOAT_EQ(destination->GetPriority(), c.value);
        EXPECT_FLOAT_EQ(destination->GetClampedPriority(), c.clamped);
    }

    auto* ground = static_cast<Interest_Ground*>(director.Get(director.RegisterInterest(kInterestGround, {})));
    ground->attention = 50.0f;
    host.hip.y = 0.9f;
    // The ground counts only when the hip is high enough: 0.9 m gives 0, and 1.1 m lets the
    // attention of 50 through.
    EXPECT_EQ(ground->GetClampedPriority(), 0.0f);
    host.hip.y = 1.1f;
    EXPECT_EQ(ground->GetClampedPriority(), 50.0f);
    // Back to the origin, since the hazard below is judged from the same body.
    host.hip.y = 0.0f;

    auto* hazard = director.Get(director.RegisterInterest(kInterestHazard, {}));
    host.vectors["ControlParameters|HazardPosition"] = QMP::Vector3(0.5f, 0.5f, 3.0f, 0.0f);
    host.parameters["ControlParameters|Hazard_free_time"] = 0.74f;
    // Two conditions must hold together: the split body flag and a free time below 0.75. The
    // position and a time of 0.74 are already set, so only the flag is lacking here; later the
    // time alone rules the hazard out.
    EXPECT_EQ(hazard->GetClampedPriority(), 0.0f); // no split body yet
    host.flags.insert(SPLIT_BODY);
    EXPECT_EQ(hazard->GetClampedPriority(), 1000.0f);
    host.parameters["ControlParameters|Hazard_free_time"] = 0.75f;
    EXPECT_EQ(hazard->GetPriority(), -kInterestMax);
}

TEST(LookAt, TheFirstCallAimsTheHeadAtOnceALowWeightEasesAndFarTargetsAreIgnored)
{
    FakeInterestHost host;
    BareDirector director(host);
    const QMP::Vector3 target(1.0f, 1.5f, 4.0f, 1.0f);
    director.ApplyLookAt(1.0f, 1.0f, target);
    EXPECT_FLOAT_EQ(host.vectors["ControlParameters|Target"].x, 1.0f);
    EXPECT_FLOAT_EQ(host.vectors["ControlParameters|Target"].z, 4.0f);
    EXPECT_EQ(host.parameters["ControlParameters|LookFreedom"], 1.0f);
    // The weight climbs by 0.035 a call even though the target itself was taken over whole on the
    // first call.
    EXPECT_FLOAT_EQ(director.GetLookWeight(), 0.035f);
    // Looking right of the head turns the eyes (negative left-right).
    EXPECT_LT(host.parameters["ControlParameters|EyeLR"], 0.0f);

    // A new director, so that its weight starts from 0 again. The host is shared and still holds a
    // LookFreedom of 1, so the 0 checked below must have been written by this director.
    BareDirector low(host);
    host.vectors.clear();
    for (int i = 1; i <= 30; ++i) {
        low.ApplyLookAt(0.4f, 1.0f, target);
        ASSERT_EQ(host.parameters["ControlParameters|LookFreedom"], 0.0f);
        // At 0.035 a call the weight is 0.77 after 22 calls; the 23rd would give 0.805 and is held
        // at 0.8.
        EXPECT_NEAR(low.GetLookWeight(), std::min(0.8f, 0.035f * static_cast<float>(i)), 1e-5f) << i;
    }

    const int32_t before = host.writes;
    // At 2000 m the call is dropped whole, so not even the eyes are written.
    low.ApplyLookAt(1.0f, 1.0f, QMP::Vector3(2000.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(host.writes, before);

    // A head target 400 m out: the eyes and the blink follow, nothing else.
    BareDirector far(host);
    // Removed so that a count of 0 below shows that this director didn't write the name, rather
    // than finding what an earlier one left.
    host.parameters.erase("ControlParameters|LookFreedom");
    host.vectors.clear();
    far.ApplyLookAt(1.0f, 1.0f, QMP::Vector3(0.0f, 0.0f, 400.0f, 1.0f));
    EXPECT_TRUE(far.IsBlinkRequested());
    EXPECT_EQ(host.vectors.count("ControlParameters|Target"), 0u);
    EXPECT_EQ(host.parameters.count("ControlParameters|LookFreedom"), 0u);
    EXPECT_EQ(far.GetLookWeight(), 0.0f);
}

TEST(ViewCone, ThePointsInsideAreWithinTheConeOfForwardAndNotSteeplyUpOrDown)
{
    FakeInterestHost host;
    BareDirector director(host);
    // The hip at the origin facing +z; forward and up are the z and y axes.
    const struct {
        QMP::Vector3 point;
        // Compared with the cosine between forward and the direction to the point. The point
        // (2.598, 0, -1.5) is 3 m off with a cosine of -1.5 / 3 = -0.5: inside for -0.75, outside
        // for -0.25.
        float minCos;
        bool inside;
    } cases[] = {
        {{0.0f, 0.0f, 3.0f, 1.0f}, -0.75f, true},
        {{0.0f, 0.0f, -3.0f, 1.0f}, -0.75f, false},
        {{2.598f, 0.0f, -1.5f, 1.0f}, -0.75f, true},   // 120 degrees round
        {{2.598f, 0.0f, -1.5f, 1.0f}, -0.25f, false},
        {{-2.0f, 0.0f, -2.0f, 1.0f}, -0.75f, true},    // 135 degrees, cos -0.707
        {{-1.0f, 0.0f, -2.0f, 1.0f}, -0.75f, false},   // cos -0.894
        {{0.0f, 2.0f, 2.0f, 1.0f}, -0.75f, true},      // 45 degrees up
        {{0.0f, 3.0f, 0.5f, 1.0f}, -0.75f, false},     // steeply up
        {{0.0f, -3.0f, 0.5f, 1.0f}, -0.75f, false},    // steeply down
        {{0.0f, 0.0f, 0.0f, 1.0f}, -0.75f, true},      // at the hip
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f, false},
        {{1.0f, 0.0f, 1.732f, 1.0f}, 0.5f, true},      // 30 degrees
        {{1.0f, 0.0f, 0.364f, 1.0f}, 0.5f, false},     // 70 degrees
        {{0.0f, 0.0f, -3.0f, 1.0f}, 0.5f, false},
        {{2e30f, 0.0f, 1e30f, 1.0f}, -0.75f, true},    // far: no overflow
    };
    // Steepness is a limit of its own: (0, 3, 0.5) has a cosine of about 0.16, well above -0.75,
    // and is still outside. A point at the hip has no direction and behaves as if its cosine were
    // 0. In the far row 2e30 squared is beyond a float's range, so the length can't be taken from
    // plain squares.
    for (const auto& c : cases)
        EXPECT_EQ(director.IsInViewCone(c.point, c.minCos), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z << " " << c.minCos;
}

TEST(LookAt, TheHeadTurnsTowardTheTargetOnItsOwnSideAndStaysFinite)
{
    // Targets all round, behind included: the head target eases to the
    // target's side (left or right, up or down) and never to a NaN.
    const struct {
        // Straight behind and straight overhead are the hard rows: there the turn has no preferred
        // side, or the direction along the ground vanishes, and a careless normalise would give a
        // NaN.
        QMP::Vector3 target;
        float side;  // sign of x the head ends on; 0: none
        float height; // sign of y - 0.5 (the pivot's height); 0: none
    } cases[] = {
        {{3.0f, 2.0f, 3.0f, 1.0f}, 1.0f, 0.0f},
        {{-3.0f, 2.0f, 3.0f, 1.0f}, -1.0f, 0.0f},
        {{0.0f, 4.5f, 3.0f, 1.0f}, 0.0f, 1.0f},
        {{0.0f, 0.1f, 3.0f, 1.0f}, 0.0f, -1.0f},
        {{2.0f, 2.0f, -3.0f, 1.0f}, 1.0f, 0.0f},
        {{-2.0f, 2.0f, -3.0f, 1.0f}, -1.0f, 0.0f},
        {{0.0f, 2.0f, -3.0f, 1.0f}, 0.0f, 0.0f},
        {{0.0f, 6.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        FakeInterestHost host;
        BareDirector director(host);
        // The first call aims at once; start from straight ahead instead.
        director.ApplyLookAt(1.0f, 1.0f, QMP::Vector3(0.0f, 2.0f, 3.0f, 1.0f));
        // The head eases toward its target a little per call, so it takes many calls before the
        // side it ends on can be judged.
        for (int i = 0; i < 300; ++i)
            director.ApplyLookAt(1.0f, 1.0f, c.target);
        const QMP::Vector3 head = director.GetHeadTarget();
        ASSERT_TRUE(std::isfinite(head.x) && std::isfinite(head.y) && std::isfinite(head.z)) << c.target.x << " " << c.target.z;
        if (c.side != 0.0f)
        {
            // Multiplying by the sign lets one check serve both sides: for a target on the left,
            // -0.8 * -1 = 0.8 passes and a head on the right fails.
            EXPECT_GT(head.x * c.side, 0.1f) << c.target.x << " " << c.target.z;
        }
        if (c.height != 0.0f)
        {
            EXPECT_GT((head.y - 0.5f) * c.height, 0.1f) << c.target.y;
        }
    }
}

TEST(Blink, AJumpOfTheGazeBlinksOnlyAQuarterSecondAfterTheLastAndNeverAsleep)
{
    FakeInterestHost host;
    BareDirector director(host);
    // The first blink runs at once and lasts pi/20 s.
    int frames = 0;
    director.Update(0.01f);
    // A phase below zero means that no blink is running.
    while (director.GetBlinkPhase() >= 0.0f) {
        director.Update(0.01f);
        ++frames;
        ASSERT_LT(frames, 100);
    }
    // The extra frame is the Update before the loop, which started the blink. The tolerance is
    // just over one step of 0.01 s.
    EXPECT_NEAR(0.01f * static_cast<float>(frames + 1), 3.14159f / 20.0f, 0.011f);
    EXPECT_EQ(host.parameters["ControlParameters|Blink"], 0.0f);

    // No interval was drawn yet: the next regular blink comes 0.25 s later
    // and draws one (2 to 5 s).
    for (int i = 0; i < 40; ++i)
        director.Update(0.01f);
    EXPECT_FLOAT_EQ(director.GetBlinkInterval(), 3.5f);
    // The 40 updates make 0.4 s, about the 0.25 s wait plus the 0.157 s blink, so the second blink
    // may still be running. It has to end before the jump is tried.
    while (director.GetBlinkPhase() >= 0.0f)
        director.Update(0.01f);

    // A jump at once does not blink again; after 0.25 s it does.
    director.ApplyLookAt(1.0f, 1.0f, QMP::Vector3(0.0f, 1.5f, 5.0f, 1.0f));
    EXPECT_TRUE(director.IsBlinkRequested());
    director.Update(0.01f);
    // The jump is noted as a request, but the last blink has only just ended, so Update doesn't
    // start another.
    EXPECT_LT(director.GetBlinkPhase(), 0.0f);
    for (int i = 0; i < 30; ++i)
        director.Update(0.01f);
    director.ApplyLookAt(1.0f, 1.0f, QMP::Vector3(3.0f, 1.5f, 5.0f, 1.0f));
    director.Update(0.01f);
    EXPECT_GE(director.GetBlinkPhase(), 0.0f);
    // The blink value is already high in the frame in which the blink starts, and is back at 0
    // when it ends.
    EXPECT_GT(host.parameters["ControlParameters|Blink"], 0.9f);

    // Asleep the timer runs out without a blink; it follows on waking.
    for (int i = 0; i < 20; ++i)
        director.Update(0.01f);
    host.flags.insert(SLEEPING);
    // 6 s is longer than the longest interval of 5 s, so a regular blink is certain to have come
    // due during the sleep.
    for (int i = 0; i < 600; ++i) {
        director.Update(0.01f);
        ASSERT_LT(director.GetBlinkPhase(), 0.0f);
    }
    host.flags.erase(SLEEPING);
    director.Update(0.01f);
    EXPECT_GE(director.GetBlinkPhase(), 0.0f);
}

TEST(InterestDirector, AnUpdateReadsTheBodyOnceAndAllSubjectsInOneCallAndOutsideOneEveryQueryIsLive)
{
    FakeInterestHost host;
    host.subject.state = InterestSubject::kHasEntity | InterestSubject::kRigidDynamic;
    // Enough for the full pull: 25 aims at 500, so 50 aims at 1000.
    host.subject.linearSpeedSquared = 50.0f;
    host.subject.lookPoint = QMP::Vector3(0.0f, 0.5f, 3.0f, 1.0f);
    InterestDirector_Tumbo director(host);
    director.Initialise();
    int subjects[8] = {};
    for (int& subject : subjects) {
        InterestDescriptor d;
        d.subject = &subject;
        director.RegisterInterest(kInterestDynamicObject, d);
    }
    for (int frame = 0; frame < 20; ++frame) {
        // Reset each frame, so that the limits below hold for every single Update and not just on
        // average.
        host.subjectCalls = 0;
        host.subjectReads = 0;
        host.orientationReads = 0;
        host.answerCalls = 0;
        director.Update(0.1f);
        // The flags and events in one call too.
        ASSERT_EQ(host.answerCalls, 1) << frame;
        // All eight in one call.
        ASSERT_EQ(host.subjectCalls, 1) << frame;
        ASSERT_EQ(host.subjectReads, 8) << frame;
        // The view cones and the look-at share one read of the body.
        ASSERT_LE(host.orientationReads, 1) << frame;
    }
    ASSERT_EQ(director.GetCurrentInterest()->GetType(), kInterestDynamicObject);

    // Between updates the subject and the body are asked afresh.
    auto* object = director.GetCurrentInterest();
    EXPECT_GT(object->GetClampedPriority(), 0.0f);
    host.subject.lookPoint = QMP::Vector3(0.0f, 0.5f, -3.0f, 1.0f);
    // Behind the character now. A value kept from the last Update would still be above zero.
    EXPECT_EQ(object->GetClampedPriority(), 0.0f);
    host.subject.lookPoint = QMP::Vector3(0.0f, 0.5f, 3.0f, 1.0f);
    // The subject is in front again, but the hip has moved past it to z = 6, so this time the 0
    // can only come from a fresh read of the body.
    host.hip = QMP::Vector3(0.0f, 0.0f, 6.0f, 1.0f);
    EXPECT_EQ(object->GetClampedPriority(), 0.0f);
    // And so is a flag: the camera's priority follows a tickle at once.
    host.flagQuestions = 0;
    Interest* camera = nullptr;
    // There is no lookup by type, so the handles are built by hand: the slot in the low 16 bits
    // and above it the count of its uses, 1 for a slot used once. Slot 2 is 0x10002. Slots without
    // a live interest give null and are passed over.
    for (int32_t i = 0; i < InterestDirector::kCapacity && !camera; ++i)
        if (Interest* interest = director.Get(InterestHandle{(1u << 16) | static_cast<uint32_t>(i)});
            interest && interest->GetType() == kInterestCamera)
            camera = interest;
    ASSERT_NE(camera, nullptr);
    host.flags.insert(TICKLE);
    EXPECT_EQ(camera->GetPriority(), kInterestMax);
    // Proves that the host was asked during the call, not merely that the result came out right.
    EXPECT_GT(host.flagQuestions, 0);
    host.flags.erase(TICKLE);
    EXPECT_NE(camera->GetPriority(), kInterestMax);
    director.Shutdown();
}

// The rows show what overrules what. A destroyed subject rates 0 even when forced; forced then
// rates 1000 without an entity or a place in view. The others need both, and being held or placed
// lifts them to 1000 only while in view. Otherwise the attention of 150 counts, cut to
// maxPriority, so a limit of 100 gives 100.
TEST(InterestTypes, ADynamicObjectsPriorityFollowsItsSubjectsState)
{
    // The character at the origin facing +z; attention 150 (a reset).
    constexpr uint32_t kEntity = InterestSubject::kHasEntity;
    const QMP::Vector3 ahead(0.0f, 0.5f, 3.0f, 1.0f);
    const QMP::Vector3 behind(0.0f, 0.5f, -3.0f, 1.0f);
    const struct {
        uint32_t state;
        bool forced;
        QMP::Vector3 point;
        float maxPriority;
        float clamped;
    } cases[] = {
        {kEntity, false, ahead, 1000.0f, 150.0f},
        {kEntity, false, ahead, 100.0f, 100.0f},
        {kEntity, false, behind, 1000.0f, 0.0f},
        {0, false, ahead, 1000.0f, 0.0f},
        {0, true, behind, 1000.0f, 1000.0f},
        {kEntity | InterestSubject::kDestroyed, true, ahead, 1000.0f, 0.0f},
        {kEntity | InterestSubject::kHeld, false, ahead, 1000.0f, 1000.0f},
        {kEntity | InterestSubject::kBeingPlaced, false, ahead, 1000.0f, 1000.0f},
        {kEntity | InterestSubject::kHeld, false, behind, 1000.0f, 0.0f},
        {kEntity, false, QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f), 1000.0f, 150.0f}, // at the hip
    };
    for (const auto& c : cases) {
        FakeInterestHost host;
        BareDirector director(host);
        int subjects[5] = {};
        InterestHandle handle;
        // The fourth of five objects: a lane among others.
        for (int& subject : subjects) {
            InterestDescriptor d;
            d.subject = &subject;
            d.forced = c.forced;
            d.maxPriority = c.maxPriority;
            handle = director.RegisterInterest(kInterestDynamicObject, d);
            if (&subject == &subjects[3])
                break;
        }
        director.ResetAttention(handle);
        // Set only after registering: the state is read when the priority is asked for, not stored
        // at registration.
        host.subject.state = c.state;
        host.subject.lookPoint = c.point;
        EXPECT_EQ(director.Get(handle)->GetClampedPriority(), c.clamped) << c.state << " " << c.forced;
    }
}

TEST(InterestDirector, ADynamicObjectsPullRisesWithItsMotionAndDropsWhenItStopsBeingCurrent)
{
    FakeInterestHost host;
    host.subject.state = InterestSubject::kHasEntity | InterestSubject::kRigidDynamic;
    host.subject.linearSpeedSquared = 25.0f; // half the full pull: 500
    host.subject.lookPoint = QMP::Vector3(0.0f, 0.5f, 3.0f, 1.0f);
    BareDirector director(host);
    int first = 0;
    int second = 0;
    InterestDescriptor d;
    d.subject = &first;
    // The pointer is used to the end of the test, past a second registration: slots don't move
    // when another interest is added.
    auto* object = static_cast<Interest_DynamicObject*>(director.Get(director.RegisterInterest(kInterestDynamicObject, d)));
    // At 0 it is not chosen; ignored, its excitement rises by 50 a second.
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentInterest(), nullptr);
    EXPECT_FLOAT_EQ(object->GetExcitement(), 5.0f);
    EXPECT_FLOAT_EQ(object->GetTime(), 0.1f);
    // Chosen: an attention of 75 (the chance is 0.5), fading by 75 a
    // second; its pull aims at twice the motion.
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentInterest(), object);
    // 75 - 75 * 0.1 = 67.5: the fade already applies in the frame in which the object is chosen.
    EXPECT_FLOAT_EQ(object->GetAttention(), 67.5f);
    EXPECT_FLOAT_EQ(object->GetExcitement(), 10.0f);
    // Still 0.1 after two updates: the time starts again when the object becomes current, and once
    // more when it stops being current.
    EXPECT_FLOAT_EQ(object->GetTime(), 0.1f);
    EXPECT_NEAR(director.GetHeadTarget().z, 3.0f, 0.01f);
    director.Update(0.1f);
    EXPECT_FLOAT_EQ(object->GetAttention(), 60.0f);
    EXPECT_FLOAT_EQ(object->GetExcitement(), 15.0f);
    // A forced object takes over: the first drops to -1000, then to the
    // floor of a moving object, -200, and climbs from there.
    d.subject = &second;
    d.forced = true;
    const Interest* forced = director.Get(director.RegisterInterest(kInterestDynamicObject, d));
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentInterest(), forced);
    // The floor of -200 is applied before the rise of 50 * 0.1 = 5, which gives -195.
    EXPECT_FLOAT_EQ(object->GetExcitement(), -195.0f);
    EXPECT_FLOAT_EQ(object->GetAttention(), 52.5f);
    EXPECT_FLOAT_EQ(object->GetTime(), 0.1f);
    // At rest its pull eases back to nothing.
    host.subject.linearSpeedSquared = 0.0f;
    // 10 s is ample: climbing from -195 at 50 a second takes 3.9 s, and the attention of 52.5 is
    // gone in 0.7 s.
    for (int i = 0; i < 100; ++i)
        director.Update(0.1f);
    EXPECT_FLOAT_EQ(object->GetExcitement(), 0.0f);
    EXPECT_FLOAT_EQ(object->GetAttention(), 0.0f);
}

TEST(InterestDirectorDeathTest, AnUnknownTypeStopsTheProgram)
{
    // The threadsafe style runs the test anew in a child process instead of only forking at the
    // statement, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeInterestHost host;
    BareDirector director(host);
    // The child has to die with RegisterInterest in its error output; dying for another reason
    // without that text fails the test.
    EXPECT_DEATH(director.RegisterInterest(12, InterestDescriptor()), "RegisterInterest");
}

} // namespace
