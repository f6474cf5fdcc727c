/*
 * Tests the trampoline from its push formulas up to whole falls in the physics scene. Some tests
 * switch gravity off, place bodies by hand and call Update themselves, so one push or sound can be
 * read alone; the later ones let Step run a settled trampoline for seconds and judge only the
 * motion. Bounce events come back through a listener that fills two global vectors, emptied before
 * each test. The g_answers object counts the radar calls and supplies the player's link or body.
 * Boxes made by AddBox are released by the test that made them.
 */
#include "TrainingFixture.h"

#include "Trampoline/Trampoline.h"

#include "DynamicObject/HintsComponent.h"
#include "GameEvents.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace trainingtest;

// Globals because HearEvent is a free function registered with a null context, so it has no
// fixture to write to. SetUp empties both, since counts would otherwise carry over from one test
// to the next.
std::vector<int32_t> g_events;
std::vector<void*> g_bounced;

// Keeps the id of each event heard and, for a bounce, also the body carried in the first value.
// The count is tested before values[0] is read, and a first value of another type fails the cast
// and is left out. The pointers are kept only to be compared with a test's own bodies.
void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    g_events.push_back(id);
    if (id == Trampoline::kEventBounced && count == 2)
        if (auto* body = dynamic_cast<GameEventPointer*>(values[0]))
            g_bounced.push_back(body->value);
}

const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, true}};

// Four feet and the mat (the last shape) on one body; the mat's top is at
// 0.2 m above the trampoline's origin.
constexpr const char* kTrampolineBody = R"({"Name": "Trampoline", "Joints": [], "Shapes": [
  {"Name": "COL_Leg1", "Type": "box", "Position": [80, 5, 80], "Size": [10, 10, 10]},
  {"Name": "COL_Leg2", "Type": "box", "Position": [-80, 5, 80], "Size": [10, 10, 10]},
  {"Name": "COL_Leg3", "Type": "box", "Position": [80, 5, -80], "Size": [10, 10, 10]},
  {"Name": "COL_Leg4", "Type": "box", "Position": [-80, 5, -80], "Size": [10, 10, 10]},
  {"Name": "COL_Mat", "Type": "box", "Position": [0, 15, 0], "Size": [180, 10, 180]}]})";
// A fragment, not a whole JSON document: it opens with a comma because it continues an object that
// is already begun. Without TRAMPOLINE_DATA's 0.75 inner radius the positions and the sag worked
// out below would not hold.
constexpr const char* kTrampolineData =
    R"(, "TRAMPOLINE_DATA": {"BounceHeight": 1.5, "BounceNoise": 0.1, "InnerRadius": 0.75, "OuterRadius": 1.0})";

class TrampolineTest : public TrainingTest {
protected:
    // The base goes first, as it makes the physics and scene the tests use. The listener is set
    // last, so events sent while the base sets up are not recorded.
    void SetUp() override
    {
        TrainingTest::SetUp();
        g_events.clear();
        g_bounced.clear();
        GameEvents::SetListeners(kListeners);
    }
    void TearDown() override
    {
        // Taken off before the base tears down, so that whatever it destroys is no longer heard.
        GameEvents::SetListeners({});
        TrainingTest::TearDown();
    }
    // Null when what Make returns is not a Trampoline, so callers assert on the result before
    // using it. A test that needs other radii or heights can pass its own data fragment.
    Trampoline* MakeTrampoline(pp::Vec3 at = {}, const char* data = kTrampolineData)
    {
        return dynamic_cast<Trampoline*>(
            Make("ST_Trampoline", "Trampoline", kTrampolineBody, R"({"Trampoline": {"Density": 200}})", data,
                 "trampoline_wooden", at));
    }
    // Adds a 2 kg cube to the scene with its centre at the given point. `half` is half an edge, so
    // the default box is 20 cm wide and its underside lies 0.1 m below `at`: a box at y = 0.31
    // hangs 1 cm over a mat whose top is at 0.2.
    pp::RigidDynamic* AddBox(pp::Vec3 at, float half = 0.1f)
    {
        pp::RigidDynamic* box = m_physics->createRigidDynamic(pp::Transform(at));
        pp::Shape* shape = box->createShape(pp::BoxGeometry{pp::Vec3{half, half, half}}, *m_context.defaultMaterial);
        // A loose dynamic object's filter words.
        shape->setQueryFilterData(pp::FilterData{0x2, 0, 0, 0x100000});
        // Query and simulation words are separate: the first decide what a scene query finds, the
        // second what the solver lets collide. Both are set so the box is seen by either route.
        shape->setSimulationFilterData(pp::FilterData{0x2, 0, 0, 0x100000});
        box->setMassAndUpdateInertia(2.0f);
        m_context.scene->addActor(*box);
        m_boxes.push_back(box);
        return box;
    }
    // A trampoline on a floor, settled there; *matTop: its mat's top.
    Trampoline* SettledOnTheFloor(float* matTop)
    {
        // The floor has to be there before the steps run, or the trampoline would fall through
        // them instead of settling.
        AddFloor();
        Trampoline* trampoline = MakeTrampoline(pp::Vec3{0.0f, 0.0f, 0.0f});
        if (!trampoline)
            return nullptr;
        // Half a second of steps. The mat's height is read only afterwards, because settling may
        // shift the body a little and the drop tests measure centimetres from it.
        for (int i = 0; i < 30; ++i)
            Step(1.0f / 60.0f);
        *matTop = trampoline->GetMainActor()->globalPose().p.y + 0.2f;
        return trampoline;
    }
    // Tests that add boxes call this at their end, while the scene still exists, because TearDown
    // does not. Clearing the list keeps a second call from releasing a box twice.
    void TearDownBoxes()
    {
        for (pp::RigidDynamic* box : m_boxes)
            box->release();
        m_boxes.clear();
    }
    std::vector<pp::RigidDynamic*> m_boxes;
};

// The values fit a line that is then capped: 8 + 92 × speed / 3, so 1.5 m/s gives 8 + 46 = 54, and
// from 3 m/s on it stays at 100. The share starts where the push stops growing: (speed - 3) / 15,
// so 4.5 gives 0.1, and from 6 on it stays at 0.2.
TEST_F(TrampolineTest, ThePushGrowsWithTheLandingSpeedAndHardLandingsShareIt)
{
    EXPECT_FLOAT_EQ(Trampoline::PushMagnitude(0.0f), 8.0f);
    EXPECT_FLOAT_EQ(Trampoline::PushMagnitude(1.5f), 54.0f);
    EXPECT_FLOAT_EQ(Trampoline::PushMagnitude(3.0f), 100.0f);
    EXPECT_FLOAT_EQ(Trampoline::PushMagnitude(7.0f), 100.0f);
    EXPECT_FLOAT_EQ(Trampoline::HardLandingShare(4.5f), 0.1f);
    EXPECT_FLOAT_EQ(Trampoline::HardLandingShare(6.0f), 0.2f);
    EXPECT_FLOAT_EQ(Trampoline::HardLandingShare(9.0f), 0.2f);
    EXPECT_FLOAT_EQ(Trampoline::HardLandingShare(3.0f), 0.0f);
}

TEST_F(TrampolineTest, TheMatKeepsItsGroupAndTheModesTellTheRadarOnlyOfChanges)
{
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    EXPECT_STREQ(trampoline->GetProperties().CStr(), "Trampoline");
    ASSERT_NE(trampoline->GetHintsComponent(), nullptr);
    EXPECT_STREQ(trampoline->GetHintsComponent()->GetSpec().assetName.CStr(), "mc_tap");
    EXPECT_TRUE(Trampoline::IsTrampolineObject(trampoline));
    // Its position is its body's origin on the ground, not the middle of its
    // bounds.
    EXPECT_FLOAT_EQ(trampoline->GetPosition().y, trampoline->GetMainActor()->globalPose().p.y);
    ASSERT_NE(trampoline->GetMatShape(), nullptr);
    EXPECT_STREQ(trampoline->GetMatShape()->name(), "COL_Mat");
    pp::Shape* shapes[5] = {};
    // The shapes come back in the order of the JSON body, so index 0 is a foot and index 4 the
    // mat.
    ASSERT_EQ(trampoline->GetMainActor()->getShapes(shapes), 5u);
    // The mask takes three bits. Feet carry the two lower ones (0x300000), while the mat also has
    // 0x1000000, which tells it apart from the rest of the body.
    EXPECT_EQ(shapes[0]->queryFilterData().word3 & 0x1300000u, 0x300000u);
    EXPECT_EQ(shapes[4]->simulationFilterData().word3 & 0x1300000u, 0x1300000u);
    EXPECT_EQ(g_answers.radarCalls, 1);
    EXPECT_FALSE(g_answers.radarIgnored);
    // This is the mode the trampoline already has after creation, so the radar count must stay at
    // 1.
    trampoline->SetCollisionMode(1, 1, 1, 1);
    EXPECT_EQ(g_answers.radarCalls, 1);
    trampoline->SetCollisionMode(0, 0, 0, 1);
    EXPECT_EQ(g_answers.radarCalls, 2);
    EXPECT_TRUE(g_answers.radarIgnored);
    EXPECT_EQ(shapes[4]->simulationFilterData().word1 & 0x18u, 0x10u);
    EXPECT_EQ(shapes[0]->queryFilterData().word1 & 0x18u, 0x10u);
    // The same mode now gives different words: a foot drops 0x10 and keeps 0x08, while the mat
    // holds on to 0x10 and ends with both, 0x18.
    trampoline->SetCollisionMode(1, 0, 1, 0);
    EXPECT_EQ(shapes[4]->simulationFilterData().word1 & 0x18u, 0x18u);
    EXPECT_EQ(shapes[0]->simulationFilterData().word1 & 0x18u, 0x08u);
    EXPECT_EQ(g_answers.radarCalls, 3);
}

// Both trampolines listen to the same event list, so the quiet one goes first: the count must
// still be 0 after it and exactly 1 after the announced one.
TEST_F(TrampolineTest, DestroyPassesOnWhetherTheRemovalIsAnnounced)
{
    Trampoline* quiet = MakeTrampoline();
    Trampoline* announced = MakeTrampoline();
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->Destroy(0), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), DynamicObject::kEventDestroyed), 0);
    EXPECT_FALSE(Trampoline::IsTrampolineObject(quiet));
    EXPECT_EQ(announced->Destroy(1), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), DynamicObject::kEventDestroyed), 1);
}

TEST_F(TrampolineTest, TheMatFindsItsJointsAndSagsUnderAPush)
{
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    // The two leading bones, at x = 0 and 0.39, must be passed over, so the first mat joint is
    // bone 2. Eighteen bones follow at x = 0.4, one more than the 17 that are kept. A bone's
    // negated y becomes planeX: bone 3 has y = -0.1 and so planeX 0.1.
    std::vector<pp::Vec3> bones = {{0.0f, 0.0f, 0.0f}, {0.39f, 0.0f, 0.0f}};
    for (int i = 0; i < 18; ++i)
        bones.push_back({0.4f, -0.1f * static_cast<float>(i % 5), 0.1f * static_cast<float>(i / 5)});
    trampoline->FindJoints(bones);
    ASSERT_EQ(trampoline->GetMatJoints().size(), 17u);
    EXPECT_EQ(trampoline->GetMatJoints()[0].jointIndex, 2);
    EXPECT_FLOAT_EQ(trampoline->GetMatJoints()[1].planeX, 0.1f);
    // The push point is 5 m up, yet joint 0 gets the full 0.15 m: only the distance across the mat
    // counts.
    trampoline->BeginBounce(1.0f, 0.5f, pp::Vec3{0.0f, 5.0f, 0.0f});
    EXPECT_FLOAT_EQ(trampoline->GetMatJoints()[0].amplitude, 0.15f);
    // A weaker push leaves a larger sag alone; beyond one radius nothing sags.
    trampoline->BeginBounce(0.2f, 0.5f, pp::Vec3{0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(trampoline->GetMatJoints()[0].amplitude, 0.15f);
    // Joint 16 comes from i = 16, so it lies 0.1 and 0.3 m from the centre, 0.316 m away. With the
    // radius of 0.75 that leaves 1 - 0.422 = 0.578 of the full sag, about 0.087 m.
    EXPECT_FLOAT_EQ(trampoline->GetMatJoints()[16].amplitude,
                    0.15f * std::max(0.0f, 1.0f - std::sqrt(0.01f + 0.09f) / 0.75f));
    // While pushed the joints show their whole sag.
    trampoline->Update(0.02f);
    EXPECT_FLOAT_EQ(trampoline->GetMatJoints()[0].displacement, -0.15f);
}

// The first box's underside is 1 cm over the mat and 0.2 m from its centre. The second spans x =
// 0.82 to 1.02, so even its nearest side lies beyond the inner radius of 0.75, and it must get
// neither a contact, an event nor any speed.
TEST_F(TrampolineTest, ABodyOnTheMatIsPushedUpAndOneBeyondTheInnerRadiusIsNot)
{
    m_context.scene->setGravity(pp::Vec3{});
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    pp::RigidDynamic* inside = AddBox(pp::Vec3{0.2f, 0.31f, 0.0f});
    // In the swept volume, but touching it only beyond the inner radius.
    pp::RigidDynamic* outside = AddBox(pp::Vec3{0.92f, 0.44f, 0.0f});
    trampoline->Update(1.0f / 60.0f);
    ASSERT_EQ(trampoline->GetContacts().size(), 1u);
    EXPECT_EQ(trampoline->GetContacts()[0].actor, inside);
    EXPECT_FLOAT_EQ(trampoline->GetContacts()[0].peakProximity, 1.0f);
    ASSERT_EQ(g_bounced.size(), 1u);
    EXPECT_EQ(g_bounced[0], inside);
    // The push shows as velocity only once the scene has simulated a step, so the contacts and
    // events are checked before it and the speeds after.
    m_context.scene->simulate(1.0f / 60.0f);
    m_context.scene->fetchResults(true);
    // At rest: 8 m/s² for one step.
    EXPECT_NEAR(inside->linearVelocity().y, 8.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(outside->linearVelocity().y, 0.0f, 1e-6f);
    TearDownBoxes();
}

// A bounce sound needs two Updates: one that sees the body coming down and one that sees it going
// up. No simulate runs between them, so the box stays where it is and the speeds set by hand are
// what Update reads. The volume is the landing speed capped at 1: 0.5 m/s plays at 0.5, and 2 m/s
// at 1.
TEST_F(TrampolineTest, ABodyThatFellOntoTheMatAndRisesPlaysBounceByItsLandingSpeed)
{
    m_context.scene->setGravity(pp::Vec3{});
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    for (const float landing : {0.5f, 2.0f}) {
        pp::RigidDynamic* box = AddBox(pp::Vec3{0.0f, 0.4f, 0.0f});
        box->setLinearVelocity(pp::Vec3{0.0f, -landing, 0.0f});
        trampoline->Update(1.0f / 60.0f);
        box->setLinearVelocity(pp::Vec3{0.0f, 0.1f, 0.0f});
        const int32_t before = trampoline->GetBounceSounds();
        trampoline->Update(1.0f / 60.0f);
        EXPECT_EQ(trampoline->GetBounceSounds(), before + 1);
        EXPECT_FLOAT_EQ(trampoline->GetLastBounceVolume(), std::min(landing, 1.0f));
        // Out of the scene, so the next landing has the mat to itself. The box stays in m_boxes
        // and is released at the end.
        m_context.scene->removeActor(*box);
    }
    TearDownBoxes();
}

TEST_F(TrampolineTest, ATippedTrampolineRightsItselfWithACappedGain)
{
    m_context.scene->setGravity(pp::Vec3{});
    // Half of pi, a quarter turn, which lays the trampoline on its side; twice that turns it
    // upside down.
    const float half = 3.14159265f / 2.0f;
    Trampoline* side = MakeTrampoline(pp::Vec3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(side, nullptr);
    side->GetMainActor()->setGlobalPose(pp::Transform(pp::Vec3{}, pp::Quat::fromAxisAngle({0.0f, 0.0f, 1.0f}, half)));
    side->GetMainActor()->setAngularVelocity(pp::Vec3{0.0f, 3.0f, 0.0f});
    side->UpdateSelfRighting();
    // On its side: A = 0.5, D = 1; the spin is replaced by 10 A gain.
    const pp::Vec3 spin = side->GetMainActor()->angularVelocity();
    EXPECT_NEAR(spin.y, 0.0f, 1e-5f);
    // With A = 0.5 the factor is 10 × 0.5 = 5, and the gain after one call is 1.1, so the spin is
    // 5.5 rad/s. It can be read without simulating because the angular velocity is set directly,
    // whereas the hop below needs a step before it shows.
    EXPECT_NEAR(spin.length(), 5.0f * side->GetRightingGain(), 1e-4f);
    EXPECT_NEAR(side->GetRightingGain(), 1.1f, 1e-5f);
    // Far more calls than the gain needs to reach its limit, so this proves that it stops there.
    for (int i = 0; i < 100; ++i)
        side->UpdateSelfRighting();
    EXPECT_FLOAT_EQ(side->GetRightingGain(), Trampoline::kMaxRightingGain);
    // Upside down it also hops.
    Trampoline* flipped = MakeTrampoline(pp::Vec3{5.0f, 0.0f, 0.0f});
    flipped->GetMainActor()->setGlobalPose(
        pp::Transform(pp::Vec3{5.0f, 0.0f, 0.0f}, pp::Quat::fromAxisAngle({0.0f, 0.0f, 1.0f}, 2.0f * half)));
    flipped->GetMainActor()->wakeUp();
    flipped->UpdateSelfRighting();
    m_context.scene->simulate(1.0f / 60.0f);
    m_context.scene->fetchResults(true);
    EXPECT_NEAR(flipped->GetMainActor()->linearVelocity().y, 15.0f, 1e-3f);
}

TEST_F(TrampolineTest, TheDataFileFillsItsTables)
{
    // The file must be in place before the load. "Tuck" leaves out its index and item name on
    // purpose: an entry with missing keys still makes a row.
    worldtest::WriteFile(m_temp.Path(), Trampoline::kDataPath, R"({"GetOnsUnlockableGroupName": "GetOns",
      "GetOns": [{"Name": "Hop", "KinetraIndex": 2, "Distance": 1.5, "UnlockableItemName": "hop"}],
      "MovesUnlockableGroupName": "TrampolineMoves",
      "Moves": [{"Name": "Flip", "KinetraIndex": 7}, {"Name": "Tuck"}],
      "Trampolines": [{"Spec": "ST_Trampoline", "UnlockableItemName": "trampoline_wooden"}]})");
    Trampoline::LoadTrampolineData();
    const Trampoline::TrampolineData& data = Trampoline::GetData();
    ASSERT_EQ(data.getOns.size(), 1u);
    EXPECT_EQ(data.getOns[0].networkIndex, 2);
    EXPECT_FLOAT_EQ(data.getOns[0].distance, 1.5f);
    ASSERT_EQ(data.moves.size(), 2u);
    EXPECT_EQ(data.moves[1].unlockableItemName, "");
    EXPECT_STREQ(Trampoline::GetMovesUnlockableGroupName(), "TrampolineMoves");
    ASSERT_EQ(data.variants.size(), 1u);
    // Loading a file that does not exist must clear the earlier tables, not leave the old moves
    // standing.
    Trampoline::LoadTrampolineData("no/such/file.json");
    EXPECT_TRUE(Trampoline::GetData().moves.empty());
    EXPECT_STREQ(Trampoline::GetMovesUnlockableGroupName(), "");
}

TEST_F(TrampolineTest, AtMost32BodiesAreKeptAndTheOthersStillPush)
{
    m_context.scene->setGravity(pp::Vec3{});
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    // Eight columns by five rows, 0.13 m apart with boxes 0.1 m wide, so none touch. The farthest
    // centre, at (-0.45, -0.3), is 0.54 m out and thus inside the inner radius: all 40 qualify,
    // and only the limit of 32 can keep some off the list.
    for (int i = 0; i < 40; ++i)
        AddBox(pp::Vec3{-0.45f + 0.13f * float(i % 8), 0.26f, -0.3f + 0.13f * float(i / 8)}, 0.05f);
    g_bounced.clear();
    trampoline->Update(1.0f / 60.0f);
    EXPECT_EQ(trampoline->GetContacts().size(), 32u);
    EXPECT_EQ(g_bounced.size(), 32u);
    // A second step keeps the same 32, in their order.
    std::vector<const pp::RigidActor*> first;
    // Copied out because the next Update works on the same contact list.
    for (const Trampoline::Contact& contact : trampoline->GetContacts())
        first.push_back(contact.actor);
    trampoline->Update(1.0f / 60.0f);
    ASSERT_EQ(trampoline->GetContacts().size(), 32u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(trampoline->GetContacts()[i].actor, first[i]);
    TearDownBoxes();
}

TEST_F(TrampolineTest, OnlyThePlayerCharactersLinksAreTheCharacter)
{
    m_context.scene->setGravity(pp::Vec3{});
    Trampoline* trampoline = MakeTrampoline();
    ASSERT_NE(trampoline, nullptr);
    // The two passes use identical rigs falling at 4.5 m/s; only the answer to which link is the
    // player's differs. Both must raise one bounce event, but only the player's may set the
    // landing speed.
    for (const bool player : {false, true}) {
        pp::Articulation* rig = m_physics->createArticulation();
        pp::ArticulationLink* link = rig->createLink(nullptr, pp::Transform(pp::Vec3{0.0f, 0.35f, 0.0f}));
        pp::Shape* shape = link->createShape(pp::BoxGeometry{pp::Vec3{0.1f, 0.1f, 0.1f}}, *m_context.defaultMaterial);
        shape->setQueryFilterData(pp::FilterData{0x10, 0, 0, 0x1});
        link->setMassAndUpdateInertia(5.0f);
        m_context.scene->addArticulation(*rig);
        link->setLinearVelocity(pp::Vec3{0.0f, -4.5f, 0.0f});
        g_answers.playerLink = player ? link : nullptr;
        g_bounced.clear();
        trampoline->Update(1.0f / 60.0f);
        EXPECT_EQ(g_bounced.size(), 1u) << player;
        // An animal's link is bounced like a loose body and leaves the
        // character's landing alone.
        EXPECT_FLOAT_EQ(trampoline->GetCharacterLandingSpeed(), player ? 4.5f : 0.0f) << player;
        m_context.scene->removeArticulation(*rig);
        rig->release();
        // One step with the mat empty, so the second pass does not begin right after the first
        // rig's contact.
        trampoline->Update(1.0f / 60.0f);
    }
}

// ---- On the Bullet layer

TEST_F(TrampolineTest, ABoxDroppedOnTheTrampolineReboundsHigherThanFromTheFloor)
{
    float matTop = 0.0f;
    Trampoline* trampoline = SettledOnTheFloor(&matTop);
    ASSERT_NE(trampoline, nullptr);
    pp::RigidDynamic* onMat = AddBox(pp::Vec3{0.0f, matTop + 1.0f, 0.0f});
    // Placed 5 m to the side, well off the mat, whose half width is 0.9 m. Its underside starts
    // 1.0 m over the floor, against 0.9 m for the box over the mat, so the comparison does not
    // favour the mat.
    pp::RigidDynamic* onFloor = AddBox(pp::Vec3{5.0f, 1.1f, 0.0f});
    g_bounced.clear();
    // Both boxes fall in the same steps; each rebound is measured from the
    // box's lowest point, once it moves up again, against its own surface.
    bool matLanded = false;
    bool floorLanded = false;
    float matBest = 0.0f;
    float floorBest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        Step(1.0f / 60.0f);
        const float matBottom = onMat->globalPose().p.y - 0.1f - matTop;
        const float floorBottom = onFloor->globalPose().p.y - 0.1f;
        matLanded = matLanded || (matBottom < 0.5f && onMat->linearVelocity().y > 0.0f);
        // The height limit keeps the start from counting as a landing, when the box is a metre up
        // with no speed. Zero speed is accepted here, unlike on the mat, because a box may stop on
        // the floor without rising at all.
        floorLanded = floorLanded || (floorBottom < 0.5f && onFloor->linearVelocity().y >= 0.0f);
        if (matLanded)
            matBest = std::max(matBest, matBottom);
        if (floorLanded)
            floorBest = std::max(floorBest, floorBottom);
    }
    EXPECT_TRUE(matLanded);
    EXPECT_TRUE(floorLanded);
    EXPECT_GT(matBest, floorBest + 0.1f);
    EXPECT_NE(std::find(g_bounced.begin(), g_bounced.end(), static_cast<void*>(onMat)), g_bounced.end());
    EXPECT_EQ(std::find(g_bounced.begin(), g_bounced.end(), static_cast<void*>(onFloor)), g_bounced.end());
    EXPECT_GT(trampoline->GetBounceSounds(), 0);
    TearDownBoxes();
}

// A body that nothing but the bed moves, dropped onto the middle of the mat
// from a metre over it: a loose box, and a limp chain of four links that is
// the player character's body (pushed as the character, its landing judged
// by its mass centre). The bed takes the fall and throws the body up again,
// lower each time, until it lies still on the mat. Each rebound's highest
// point (the mass centre over the mat) is read once the body falls again.
struct LimpDrop {
    const char* name;
    bool character;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages; without it
// the struct would be shown as raw bytes.
void PrintTo(const LimpDrop& drop, std::ostream* out)
{
    *out << drop.name;
}

class ALimpBodyDroppedOnTheMat : public TrampolineTest, public ::testing::WithParamInterface<LimpDrop> {};

TEST_P(ALimpBodyDroppedOnTheMat, BouncesLowerEachTimeAndComesToRest)
{
    float matTop = 0.0f;
    Trampoline* trampoline = SettledOnTheFloor(&matTop);
    ASSERT_NE(trampoline, nullptr);
    const float dropHeight = 1.0f;
    std::vector<pp::RigidBody*> parts;
    pp::Articulation* chain = nullptr;
    if (GetParam().character) {
        chain = m_physics->createArticulation();
        pp::ArticulationLink* parent = nullptr;
        // The links' centres are 0.3 m apart and each is 0.28 m long, leaving 2 cm between them.
        // The joint sits midway: 0.15 m along from the parent and 0.15 m back from the child, both
        // at x = -0.3 for the first pair, so the chain starts unstrained.
        for (int i = 0; i < 4; ++i) {
            pp::ArticulationLink* link =
                chain->createLink(parent, pp::Transform(pp::Vec3{-0.45f + 0.3f * float(i), matTop + dropHeight, 0.0f}));
            pp::Shape* shape =
                link->createShape(pp::BoxGeometry{pp::Vec3{0.14f, 0.06f, 0.06f}}, *m_context.defaultMaterial);
            shape->setQueryFilterData(pp::FilterData{0x10, 0, 0, 0x1});
            shape->setSimulationFilterData(pp::FilterData{0x10, 0, 0, 0x1});
            link->setMassAndUpdateInertia(3.0f);
            // The first link is the root and has no inbound joint to pose.
            if (parent) {
                link->inboundJoint()->setParentPose(pp::Transform(pp::Vec3{0.15f, 0.0f, 0.0f}));
                link->inboundJoint()->setChildPose(pp::Transform(pp::Vec3{-0.15f, 0.0f, 0.0f}));
            }
            parts.push_back(link);
            parent = link;
        }
        m_context.scene->addArticulation(*chain);
        // Names the whole rig as the player's body, not one link as in the test above.
        g_answers.playerBody = chain;
    }
    else {
        parts.push_back(AddBox(pp::Vec3{0.0f, matTop + dropHeight, 0.0f}));
    }
    // The plain mean of the origins is the mass centre here because the links weigh the same and
    // each box is centred on its origin. At rest it stays above zero by about half a box: 0.1 for
    // the loose one.
    const auto height = [&] {
        float sum = 0.0f;
        for (const pp::RigidBody* part : parts)
            sum += part->globalPose().p.y;
        return sum / float(parts.size()) - matTop;
    };
    // The fastest part and not the mean, so one link still swinging is not hidden by three that
    // lie still.
    const auto speed = [&] {
        float fastest = 0.0f;
        for (const pp::RigidBody* part : parts)
            fastest = std::max(fastest, part->linearVelocity().length());
        return fastest;
    };
    // The highest point of each rise after the first fall: the lowest point
    // since the last turn and the highest since, a turn once the body has
    // gone a centimetre back the other way.
    std::vector<float> peaks;
    bool rising = false;
    float lowest = height();
    float highest = lowest;
    for (int i = 0; i < 8 * 60; ++i) {
        Step(1.0f / 60.0f);
        const float now = height();
        if (rising) {
            highest = std::max(highest, now);
            if (now < highest - 0.01f) {
                // A rise of 5 cm or less is not a rebound, so trembling near rest adds no peaks.
                // For example, with a lowest point of 0.10, a rise to 0.60 counts once the body is
                // below 0.59, but a rise to 0.14 does not.
                if (highest > lowest + 0.05f)
                    peaks.push_back(highest);
                rising = false;
                lowest = now;
            }
        } else {
            lowest = std::min(lowest, now);
            if (now > lowest + 0.01f) {
                rising = true;
                highest = now;
            }
        }
    }
    std::string shown;
    for (const float peak : peaks)
        shown += " " + std::to_string(peak);
    // Printed on success too, so the whole series of heights can be compared between runs.
    std::printf("%s: rebounds to (m over the mat)%s\n", GetParam().name, shown.c_str());
    ASSERT_FALSE(peaks.empty()) << "the bed threw nothing up";
    EXPECT_LT(peaks.front(), dropHeight) << shown;
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT(peaks[i], peaks[i - 1]) << "rebound " << i << ":" << shown;
    // At rest on the mat.
    EXPECT_LT(speed(), 0.05f) << shown;
    // The bounds leave room for half the body's height and for some give, yet fail if it hangs in
    // the air or has sunk through the mat.
    EXPECT_LT(height(), 0.3f) << shown;
    EXPECT_GT(height(), -0.1f) << shown;
    if (chain) {
        // The rig is not in m_boxes, so it is taken out of the scene and released here.
        m_context.scene->removeArticulation(*chain);
        chain->release();
    }
    TearDownBoxes();
}

// The last argument builds each case's name suffix, which GoogleTest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(TrampolineTest, ALimpBodyDroppedOnTheMat,
                         ::testing::Values(LimpDrop{"LooseBox", false}, LimpDrop{"TheCharactersLimpBody", true}),
                         [](const ::testing::TestParamInfo<LimpDrop>& info) { return std::string(info.param.name); });

} // namespace
