// The finger's interactions in the whole program, headless: touches are
// injected at the pixels where the main camera shows the Tumbo's body parts
// and the courtyard's ball, and the test checks what a player would see (the
// body lifted off the ground, the ball pushed away) and the game events the
// rest of the game hears (through the character entity's record of every
// event it hears). TUMBO_INTERACTION_PNG_DIR=folder keeps a screenshot of the
// Tumbo held up.

#include "BroadcastWatch.h"
#include "GLContext.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboNetworkWatch.h"
#include "TumboBody.h"
#include "TumboStanding.h"
#include "PngWriter.h"

#include "Camera/Camera.h"
#include "Balloon/Balloon.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "Audio/AudioEvent.h"
#include "Audio/ObjectAudio.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboAudio.h"
#include "Character/Tumbo/Emotion/EmotionManager_Tumbo.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "AnimationStateFlag.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/HittableObject.h"
#include "GameBalloonWiring.h"
#include "GameSystemOrder.h"
#include "GameDebugCommands.h"
#include "TavAppCallback.h"
#include "GameWorld.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/CharacterGrabInteraction.h"
#include "Interactions/InteractionList.h"
#include "Interactions/StrokeInteraction.h"
#include "Interactions/TickleInteraction.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"
#include "StandInLog.h"
#include "TavHashId.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "TouchManager.h"
#include "UserProfile.h"
#include "VariationTracker.h"

#include "CanvasGame.h"
#include "PlacedTrampoline.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "PunchBag/PunchBag.h"
#include "GameTumboWiring.h"
#include "Routines/PlayerRoutines.h"
#include "ObjectUsage.h"
#include "RoutineKind.h"
#include "DopFile.h"
#include "TavDictionary.h"
#include "TavJSON.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

DynamicObject* Ball()
{
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Ball")
            return object;
    return nullptr;
}

// The world position of the end part of a limb of the Tumbo's behaviour
// body (0 left arm, 1 right arm: the hands).
QMP::Vector3 LimbEnd(int32_t limb)
{
    return tavtest::LimbEnd(*Player(), limb);
}

// The centre of mass of the Tumbo's behaviour body.
QMP::Vector3 BodyCentre()
{
    const SR::Character* behaviour = Player()->GetSomatraCharacter();
    const SR::Body* body = behaviour ? behaviour->getBody() : nullptr;
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    return rig ? rig->calculateCOMPosition() : QMP::Vector3();
}

float Horizontal(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The pixel where the main camera shows a world point.
bool Pixel(const QMP::Vector3& p, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(p, kWidth, kHeight, out);
}

// The game runs 1/30 s frames, one every two 60 Hz refreshes.
void Frames(platform::shell::HeadlessDriver& driver, int frames)
{
    driver.Step(2 * frames);
}

// Plays ten frames at a time, at most `tries` times, until the chest has
// moved less than a centimetre across the ground over the ten and `also`
// holds (given how far it rose or sank over them): the Tumbo standing still
// as a player finds it before a poke.
template <typename Also>
bool UntilTheChestIsStill(platform::shell::HeadlessDriver& driver, int tries, Also also)
{
    for (int i = 0; i < tries; ++i) {
        const QMP::Vector3 before = LimbEnd(5);
        Frames(driver, 10);
        const QMP::Vector3 after = LimbEnd(5);
        if (Horizontal(before, after) < 0.01f && also(after.y - before.y))
            return true;
    }
    return false;
}

size_t EventCount(const char* entry)
{
    return standins::Count((std::string("Broadcast(") + entry + ")").c_str());
}

// The entries of the events 50 to 55, in order.
std::vector<std::string> TouchEvents()
{
    std::vector<std::string> out;
    for (const std::string& call : standins::CallsStartingWith("Broadcast(5")) {
        const std::string args = call.substr(std::string("Broadcast(").size());
        if (args.size() >= 2 && args[1] >= '0' && args[1] <= '5')
            out.push_back(args.substr(0, args.size() - 1));
    }
    return out;
}

class InteractionGameTest : public ::testing::Test {
protected:
    // Most of these touches land on the Tumbo standing still where its
    // quickest walk-on left it (kQuickStart), right of the middle of the view.
    explicit InteractionGameTest(int chanceSecond = tavtest::kQuickStart)
        : game({.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false, .chanceSecond = chanceSecond})
    {
    }
    void SetUp() override
    {
        standins::SetRecording(true);
        game.Launch();
        broadcastwatch::Install();
        ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
        ASSERT_NE(Player(), nullptr);
        // The Tumbo stands and the camera frames it.
        Frames(game.Driver(), 90);
        standins::Clear();
    }
    void TearDown() override
    {
        game.App().Terminate();
        standins::SetRecording(false);
    }

    float HipHeight() const { return Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y; }

    // Holds the tracker's body part until the finger becomes a hold and a
    // grab takes it.
    bool HoldPart(int32_t limb, uint64_t finger)
    {
        platform::shell::Point at;
        if (!Pixel(LimbEnd(limb), &at))
            return false;
        game.Driver().TouchBegan(finger, at);
        finger_ = at;
        Frames(game.Driver(), 14);

        return EventCount("52,3") == 1;
    }
    void Move(uint64_t finger, float dx, float dy, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            finger_ = {finger_.x + dx, finger_.y + dy};
            game.Driver().TouchMoved(finger, finger_);
            Frames(game.Driver(), 1);
        }
    }

    // A finger drawn right over open ground from the left of the view (from
    // `from` of its width), 2 % of its width a frame: the camera pans left
    // and comes to rest.
    void PanRight(int frames, float from = 0.1f)
    {
        platform::shell::Point pan{from * kWidth, 0.5f * kHeight};
        game.Driver().TouchBegan(3, pan);
        for (int i = 0; i < frames; ++i) {
            pan.x += 0.02f * kWidth;
            game.Driver().TouchMoved(3, pan);
            Frames(game.Driver(), 1);
        }
        game.Driver().TouchEnded(3);
        Frames(game.Driver(), 60);
        ASSERT_TRUE(TouchEvents().empty()) << "the pan touched something";
        standins::Clear();
    }

    tavtest::HeadlessGame game;
    platform::shell::Point finger_{};
};

TEST_F(InteractionGameTest, ATapOnTheTumboPokesIt)
{
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 2);
    // Event 50 with "Tumbo" and the limb: two values.
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"50,2"}));
}

// A poke on the chest of the idle Tumbo facing the camera when a touch
// reaction is due plays the chest's own reaction: a hand comes to the front
// of its chest (from some 0.29 m to within 0.15 m of it: the elbows bend no
// further than their limits let the hands reach), and the chest is not
// pushed away from over its feet (before, the network had no reaction to
// play and the poke pushed the chest as any other poke does, some 0.05 to
// 0.2 m off them within the reaction's time). The chest is measured against
// where the feet carry it: the idle's still body may drift with its feet
// (as much as the 0.01 m in ten refreshes the wait for it allows), which
// takes the chest along but is no push.
// The chest's reaction is measured on the Tumbo standing still where its
// walk-on ends, facing the view (kWalkOnToTheMiddleStart): the press-ups
// start's Tumbo stands up from its plank facing whichever way the chance
// turned it.
class FacingTheViewGameTest : public InteractionGameTest {
protected:
    FacingTheViewGameTest() : InteractionGameTest(tavtest::kWalkOnToTheMiddleStart) {}
};

TEST_F(FacingTheViewGameTest, APokeWhenATouchReactionIsDuePlaysTheChestsReaction)
{
    ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 900, [&](float) {
        return VariationTracker::IsTouchReactionDue() &&
               Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) && HipHeight() > 0.3f;
    }));
    const QMP::Vector3 start = LimbEnd(5);
    // Between the ankles: where the feet stand.
    const auto feet = [] {
        return (Player()->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition() +
                Player()->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition()) *
               0.5f;
    };
    const QMP::Vector3 startFeet = feet();
    const float idleHands = tavtest::HandToChestFront(*Player());
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(start, &at));
    game.Driver().TouchBegan(3, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(3);
    float moved = 0.0f;
    float acrossTheGround = 0.0f;
    float nearest = idleHands;
    for (int i = 0; i < 45; ++i) {
        Frames(game.Driver(), 1);
        moved = std::max(moved, Horizontal(LimbEnd(5), start + (feet() - startFeet)));
        acrossTheGround = std::max(acrossTheGround, Horizontal(LimbEnd(5), start));
        nearest = std::min(nearest, tavtest::HandToChestFront(*Player()));
    }
    std::printf("a poke on the chest with a reaction due: a hand from %.3f m to %.3f m of the chest's front; the "
                "chest moved %.3f m against the feet (%.3f m across the ground, the feet %.3f m)\n",
                double(idleHands), double(nearest), double(moved), double(acrossTheGround),
                double(Horizontal(feet(), startFeet)));
    EXPECT_LT(nearest, 0.15f) << "no hand came to the chest";
    // A push on the chest moves it at least this far (the chest's poke case).
    EXPECT_LT(moved, 0.04f) << "the chest was pushed";
}

// A poke on the chest of the Tumbo standing other than in its plain idle,
// with a touch reaction due, plays the chest's reaction as a poke on the
// plain idle does: the chest's clip plays, a hand comes to the front of the
// chest, the chest is not pushed away from the body and the Tumbo stays on
// its feet. "step": during a settling step, the short step of about a second
// the standing Tumbo takes onto a spot near it (as the idle does now and
// then back onto its own; here the player's tap on the ground half a metre
// to its side asks for it); before, the network had no way from the step
// into the reaction, the poke pushed the chest, the body went into its
// recovery and the pokes after it pushed too. "idleVariant": during one of
// the idle's variants (a yawn, a stretch, a foot tap...), which the idle
// brings on by itself within half a minute; before, only the plain idle
// took the reaction. The chest's height every half second is printed.
struct StandingPoke {
    const char* name;
    bool step; // a step the player asks for, else the idle's own variant
};

class StandingPokeGameTest : public InteractionGameTest, public ::testing::WithParamInterface<StandingPoke> {};

TEST_P(StandingPokeGameTest, APokeOnTheChestPlaysTheChestsReaction)
{
    const StandingPoke& c = GetParam();
    Tumbo* tumbo = Player();
    // Standing still in the plain idle, as the player finds it.
    ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 600, [&](float) {
        return tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) && tavtest::StandsUpright(*tumbo);
    }));
    ASSERT_TRUE(VariationTracker::IsTouchReactionDue());
    platform::shell::Point at;
    const auto chestShows = [&at] {
        InteractionCamera::TouchedLimb limb;
        return Pixel(LimbEnd(5), &at) && tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
               limb.limbIndex == 5;
    };
    const auto inVariant = [tumbo] {
        return tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_VARIANT) ||
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TIRED_IDLE) ||
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, BORED_IDLE);
    };
    int frame = 0;
    if (c.step) {
        // Open ground half a metre to a side of it: a spot that near is
        // stepped to, not walked to.
        const QMP::Vector3 root = tumbo->GetRootPosition();
        bool open = false;
        for (const float dx : {0.5f, -0.5f}) {
            const QMP::Vector3 spot(root.x + dx, 0.0f, root.z);
            InteractionCamera::ObjectPick pick;
            InteractionCamera::TouchedLimb limb;
            Vector4 ground;
            open = Pixel(spot, &at) && !tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) &&
                   !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
                   tavtest::GameCamera().RaycastFromScreen(at.x, at.y, &ground) && std::fabs(ground.y) < 0.05f;
            if (open)
                break;
        }
        ASSERT_TRUE(open);
        game.Driver().TouchBegan(1, at);
        Frames(game.Driver(), 1);
        game.Driver().TouchEnded(1);
        // The step plays, the chest showing under the finger.
        bool stepping = false;
        for (; frame < 90 && !stepping; ++frame) {
            Frames(game.Driver(), 1);
            stepping = tavtest::Plays(*tumbo, "AnimationStates|Step") &&
                       tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SHUFFLING) && chestShows();
        }
        ASSERT_TRUE(stepping) << "no step to the spot";
    } else {
        // A variant a quarter of a second in, the chest showing.
        bool varying = false;
        for (; frame < 1800 && !varying; ++frame) {
            Frames(game.Driver(), 1);
            varying = inVariant();
        }
        ASSERT_TRUE(varying) << "no idle variant in a minute of idling";
        for (int i = 0; i < 8 || (i < 60 && inVariant() && !chestShows()); ++i, ++frame)
            Frames(game.Driver(), 1);
        ASSERT_TRUE(inVariant() && chestShows()) << "the chest does not show during the variant";
    }
    ASSERT_TRUE(VariationTracker::IsTouchReactionDue());
    const QMP::Vector3 start = LimbEnd(5);
    const QMP::Vector3 startRoot = tumbo->GetRootPosition();
    const float idleHands = tavtest::HandToChestFront(*tumbo);
    game.Driver().TouchBegan(3, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(3);
    bool chestsReaction = false;
    // How far the chest moved against the character's root, which a step's
    // own correction carries.
    float moved = 0.0f;
    float nearest = idleHands;
    float lowest = start.y;
    bool upright = true;
    std::string table;
    for (int i = 1; i <= 90; ++i) {
        Frames(game.Driver(), 1);
        chestsReaction = chestsReaction || tavtest::Plays(*tumbo, "AnimationStates|InteractionReact|ChestSwitch");
        if (i <= 45) {
            const QMP::Vector3 carried = start + (tumbo->GetRootPosition() - startRoot);
            moved = std::max(moved, Horizontal(LimbEnd(5), carried));
            nearest = std::min(nearest, tavtest::HandToChestFront(*tumbo));
        }
        lowest = std::min(lowest, LimbEnd(5).y);
        upright = upright && tavtest::StandsUpright(*tumbo);
        if (i % 15 == 0)
            table += " " + std::to_string(LimbEnd(5).y).substr(0, 4);
    }
    std::printf("a poke on the chest (%s) %d frames on: the chest's reaction %s; a hand from %.3f m to %.3f m of the "
                "chest's front; the chest moved %.3f m against the root, the root %.3f m; chest %.2f m, then every "
                "half second:%s\n",
                c.name, frame, chestsReaction ? "played" : "did not play", double(idleHands), double(nearest),
                double(moved), double(Horizontal(tumbo->GetRootPosition(), startRoot)), double(start.y),
                table.c_str());
    EXPECT_TRUE(chestsReaction) << "the chest's reaction did not play";
    EXPECT_LT(nearest, 0.15f) << "no hand came to the chest";
    EXPECT_LT(moved, 0.08f) << "the chest was pushed";
    EXPECT_GT(lowest, 0.8f * start.y) << "the chest sank";
    EXPECT_TRUE(upright) << "the Tumbo did not stay on its feet";
}

INSTANTIATE_TEST_SUITE_P(InteractionGameTest, StandingPokeGameTest,
                         ::testing::Values(StandingPoke{"step", true}, StandingPoke{"idleVariant", false}),
                         [](const ::testing::TestParamInfo<StandingPoke>& info) {
                             return std::string(info.param.name);
                         });

// A prod stirs the Tumbo's first emotion; a poke on the head, when no
// reaction is due, also makes it blink at once.
TEST_F(InteractionGameTest, AProdStirsTheTumbosEmotionAndAPokeOnTheHeadBlinksItsEyes)
{
    Tumbo* tumbo = Player();
    const float calm = tumbo->GetEmotions().GetEmotionLevel(0);
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 1);
    EXPECT_GT(tumbo->GetEmotions().GetEmotionLevel(0), calm + 0.2f);

    // Between two blinks, with none of its own due in the next frames.
    const InterestDirector& eyes = tumbo->GetInterests();
    auto quiet = [&eyes] {
        return eyes.GetBlinkPhase() < 0.0f && eyes.GetTimeSinceBlink() > 0.3f &&
               eyes.GetBlinkInterval() - eyes.GetTimeSinceBlink() > 0.3f;
    };
    // The prod pushed the body: between blinks once it has settled.
    for (int i = 0; i < 900 && (!quiet() || VariationTracker::IsTouchReactionDue()); ++i)
        Frames(game.Driver(), 1);
    ASSERT_TRUE(quiet());
    ASSERT_FALSE(VariationTracker::IsTouchReactionDue());
    // The head's part sits low in it, by the neck: the finger lands halfway
    // up to the top of the head.
    ASSERT_TRUE(Pixel((LimbEnd(2) + tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition()) * 0.5f, &at));
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, 2);
    game.Driver().TouchBegan(2, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(2);
    // The tap is decided as the finger lifts; the eyes shut the frame after.
    Frames(game.Driver(), 2);
    EXPECT_GE(eyes.GetBlinkPhase(), 0.0f);
    EXPECT_LT(eyes.GetTimeSinceBlink(), 0.1f);
    EXPECT_GT(tumbo->GetControlParameterByName("ControlParameters|Blink"), 0.0f);
}

// A poke on the standing Tumbo, when no touch reaction is due, pushes the
// body part it touched while the push fades (a third of a second): that part
// moves visibly across the ground, and the body as a whole is not shoved
// along (before, the push was the whole body's and sent it off at metres a
// second; on the head a part its limb does not have took a push as the whole
// body's). Each case is the second poke of a fresh game: the first, on the
// chest, plays the chest's reaction (one is due in a fresh game) and the
// next is not due for four seconds.
//
// How far a part gives is the steadying's: the push sends the standing body
// into the get-up's soft steadying on its standing clip, where the balance
// holds every part on the clip while the get-up's drive lets the push through.
// The hand, pushed hardest (three and a half times the prod's strength, the
// trunk twice), gives at the end of its held arm at least as far as the chest
// must under its push (4 cm); the 8 cm it once asked was a limp arm's, whose
// fall behaviours (free fall, pedalling legs, protect, four ragdolls) the
// behaviours' state had left running on the standing body, and which flung
// the hand 23 cm and on.
struct PokeCase {
    const char* name;
    int32_t limb;  // the limb the finger lands on
    float least;   // m the touched part moves across the ground at least
    QMP::Vector3 on{};  // where on the limb's end part (in its frame)
    // The trunk's part, which carries the body's centre with it.
    bool trunk = false;
};

// Where the finger lands for a poke.
QMP::Vector3 Poked(const PokeCase& c)
{
    QMP::Vector3 at = LimbEnd(c.limb);
    tavtest::BodyPartPoint(*Player(), c.limb, -1, c.on, &at);
    return at;
}

// The pokes were measured on the Tumbo just after its walk-on start (chance
// second 0).
class PokeGameTest : public InteractionGameTest, public ::testing::WithParamInterface<PokeCase> {
protected:
    PokeGameTest() : InteractionGameTest(0) {}

    // The first poke, on the standing Tumbo's chest: its reaction plays,
    // and the Tumbo comes back to its idle.
    void PokeTheChestFirst()
    {
        bool ready = false;
        for (int i = 0; i < 900 && !ready; ++i) {
            Frames(game.Driver(), 10);
            ready = Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) && HipHeight() > 0.3f;
        }
        ASSERT_TRUE(ready);
        platform::shell::Point at;
        ASSERT_TRUE(Pixel(LimbEnd(5), &at));
        game.Driver().TouchBegan(2, at);
        Frames(game.Driver(), 1);
        game.Driver().TouchEnded(2);
        // The tap is decided as the finger lifts.
        Frames(game.Driver(), 2);
        ASSERT_FALSE(VariationTracker::IsTouchReactionDue()) << "the first poke played no reaction";
        for (int i = 0; i < 60 && !Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
            Frames(game.Driver(), 1);
        for (int i = 0; i < 90 && !Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
            Frames(game.Driver(), 1);
    }
};

TEST_P(PokeGameTest, APokeMovesThePartItTouchedAndNotTheWholeTumbo)
{
    const PokeCase& c = GetParam();
    // Whether a finger on the limb's end touches that limb (not another
    // part in front of it).
    auto Shows = [](int32_t limbIndex) {
        platform::shell::Point at;
        InteractionCamera::TouchedLimb limb;
        return Pixel(LimbEnd(limbIndex), &at) && tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
               limb.limbIndex == limbIndex;
    };
    PokeTheChestFirst();
    // Standing still, the part showing, the next reaction not yet due.
    // The body standing still: its chest (a hand sways with the idle).
    ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 600, [&](float rose) {
        return std::fabs(rose) < 0.01f && HipHeight() > 0.3f && Shows(c.limb);
    }));
    ASSERT_FALSE(VariationTracker::IsTouchReactionDue());
    platform::shell::Point at;
    const QMP::Vector3 start = LimbEnd(c.limb);
    ASSERT_TRUE(Pixel(start, &at));
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, c.limb);
    const QMP::Vector3 centre = BodyCentre();
    const float ankles = 0.5f * (Player()->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y +
                                 Player()->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
    // How much further than the centre the part would go in a stiff sway.
    const float stiffSway = (start.y - ankles) / std::max(0.05f, centre.y - ankles);
    game.Driver().TouchBegan(3, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(3);
    float moved = 0.0f;
    float shoved = 0.0f;
    for (int i = 0; i < 12; ++i) {
        Frames(game.Driver(), 1);
        moved = std::max(moved, Horizontal(LimbEnd(c.limb), start));
        shoved = std::max(shoved, Horizontal(BodyCentre(), centre));
    }
    std::printf("poke on the %s: the part moved %.3f m across the ground, the body's centre %.3f m (a stiff sway "
                "%.2f times as far)\n",
                c.name, double(moved), double(shoved), double(stiffSway));
    EXPECT_GT(moved, c.least);
    EXPECT_LT(moved, 0.5f);
    EXPECT_LT(shoved, 0.1f);
    // A limb's end moves apart from the body, twice as far as the centre.
    // The trunk carries the centre with it, and a poke there sways the body
    // on its feet: the part goes further than the whole body swaying stiffly
    // about its ankles would take it (the chest some 1.3 times as far as the
    // centre, by their heights over the ankles), which a shove of the whole
    // body (the part going no further than the centre) does not.
    EXPECT_GT(moved, (c.trunk ? stiffSway : 2.0f) * shoved)
        << "a stiff sway would take the part " << stiffSway << " times as far as the centre";
}

// A poke that pushes the standing Tumbo: the push stirs it (the part it
// touched moves away and comes back) and it stays on its feet, its chest
// never sinking far and the body upright again within two seconds, where
// before the steadying that follows a push played a get-up from the ground
// over the standing body and laid it down (its chest from 0.64 m to 0.19 m
// in a second) before it stood up again. The table it prints is the
// chest's height every half second. `wait` frames after it first stands
// still the poke comes, as soon as the part shows. A poke on the crown has
// no reaction to play, so it pushes whether or not one is due.
void PokeTheStandingTumbo(tavtest::HeadlessGame& game, const PokeCase& c, int wait, bool reactionSpent)
{
    ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 600, [](float rose) {
        return std::fabs(rose) < 0.01f && tavtest::HipHeight(*Player()) > 0.3f;
    }));
    // A poke that pushes: the reaction due has been spent, or the touched
    // part has none.
    if (reactionSpent) {
        ASSERT_FALSE(VariationTracker::IsTouchReactionDue());
    }
    Frames(game.Driver(), wait);
    platform::shell::Point at;
    InteractionCamera::TouchedLimb limb;
    // A hand swinging with the idle may stand in front of the head.
    for (int i = 0; i < 300; ++i) {
        if (Pixel(Poked(c), &at) && tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
            limb.limbIndex == c.limb)
            break;
        Frames(game.Driver(), 1);
    }
    ASSERT_TRUE(tavtest::StandsUpright(*Player()));
    const float standing = LimbEnd(5).y;
    const QMP::Vector3 start = LimbEnd(c.limb);
    ASSERT_TRUE(Pixel(Poked(c), &at));
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, c.limb);
    game.Driver().TouchBegan(3, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(3);
    float lowest = standing;
    float moved = 0.0f;
    int uprightFrom = -1;
    std::string table;
    for (int i = 1; i <= 150; ++i) {
        Frames(game.Driver(), 1);
        lowest = std::min(lowest, LimbEnd(5).y);
        if (i <= 12)
            moved = std::max(moved, Horizontal(LimbEnd(c.limb), start));
        const bool upright = tavtest::StandsUpright(*Player()) && std::fabs(LimbEnd(5).y - standing) < 0.03f;
        if (!upright)
            uprightFrom = -1;
        else if (uprightFrom < 0)
            uprightFrom = i;
        if (i % 15 == 0)
            table += " " + std::to_string(LimbEnd(5).y).substr(0, 4);
    }
    std::printf("poke on the %s %d frames on: chest %.2f m standing, then every half second:%s (lowest %.2f m); the "
                "part moved %.3f m; upright from %.1f s on\n",
                c.name, wait, double(standing), table.c_str(), double(lowest), double(moved),
                double(uprightFrom) / 30.0);
    EXPECT_GT(moved, c.least);
    EXPECT_GT(lowest, 0.8f * standing) << "the chest sank: the poke felled the Tumbo";
    ASSERT_GT(uprightFrom, 0) << "the Tumbo does not stand upright at the end";
    EXPECT_LE(uprightFrom, 60) << "upright again only after " << uprightFrom << " frames";
}

TEST_P(PokeGameTest, APokeStirsTheStandingTumboWithoutFellingIt)
{
    PokeTheChestFirst();
    PokeTheStandingTumbo(game, GetParam(), 0, true);
}

// A poke on the standing Tumbo is steadied where the push took the body:
// the body is not pulled back onto where it stood. The steadying's drive
// gives way while the push lasts and then takes the parts up again onto the
// standing clip; stood once under the body at the poke, the clip stayed
// there while the push carried the body off, and the drive pulled the body
// back onto it, feet and all, its centre 4.7 cm (chest) and 6.8 cm (head)
// across the ground in a fifteenth of a second, a third of a second after
// the poke. The table it prints is the most the centre covered in two frames
// and the frame that ends them.
TEST_P(PokeGameTest, ThePokedTumboIsSteadiedWhereThePushTookItNotPulledBack)
{
    const PokeCase& c = GetParam();
    PokeTheChestFirst();
    ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 600, [&](float rose) {
        return std::fabs(rose) < 0.01f && HipHeight() > 0.3f;
    }));
    ASSERT_FALSE(VariationTracker::IsTouchReactionDue());
    platform::shell::Point at;
    InteractionCamera::TouchedLimb limb;
    for (int i = 0; i < 300; ++i) {
        if (Pixel(LimbEnd(c.limb), &at) && tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
            limb.limbIndex == c.limb)
            break;
        Frames(game.Driver(), 1);
    }
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, c.limb);
    game.Driver().TouchBegan(3, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(3);
    std::array<QMP::Vector3, 60> centres;
    for (QMP::Vector3& centre : centres) {
        Frames(game.Driver(), 1);
        centre = BodyCentre();
    }
    float most = 0.0f;
    size_t at2 = 0;
    for (size_t i = 2; i < centres.size(); ++i)
        if (const float covered = Horizontal(centres[i], centres[i - 2]); covered > most) {
            most = covered;
            at2 = i + 1;
        }
    std::printf("poke on the %s: the centre covered at most %.3f m in two frames (to frame %zu); it ended %.3f m from "
                "where it stood\n",
                c.name, double(most), at2, double(Horizontal(centres.back(), centres.front())));
    EXPECT_LT(most, 0.03f) << "the body was pulled across the ground by " << most << " m in two frames";
    ASSERT_TRUE(tavtest::StandsUpright(*Player()));
}

INSTANTIATE_TEST_SUITE_P(InteractionGameTest, PokeGameTest,
                         ::testing::Values(PokeCase{"chest", 5, 0.04f, {}, true}, PokeCase{"leftHand", 0, 0.04f},
                                           PokeCase{"head", 2, 0.08f}),
                         [](const ::testing::TestParamInfo<PokeCase>& info) { return std::string(info.param.name); });

// A poke on the head from wherever the idle has got to: the idle creeps the
// body back over its feet some 1.6 cm a second, and (after a walk-on that
// ends at the walk's full speed) stood its left foot 0.2 m ahead of the right
// a second or two in and again ten seconds in. Each time it reels and stays
// on its feet, where before the steadying left the body to its balance for
// its first third of a second and the trunk folded back over the hips: the
// chest went down to 0.49-0.56 m of its 0.64 from every start here, and to
// 0.20 m from the stance with a foot ahead however light the push.
class PokeOnTheHeadGameTest : public InteractionGameTest, public ::testing::WithParamInterface<int> {
protected:
    PokeOnTheHeadGameTest() : InteractionGameTest(0) {}
};

TEST_P(PokeOnTheHeadGameTest, ThePokeFromAnyMomentOfTheIdleLeavesTheTumboOnItsFeet)
{
    PokeTheStandingTumbo(game, PokeCase{"crown", 2, 0.08f, tavtest::kHeadCrown}, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(InteractionGameTest, PokeOnTheHeadGameTest, ::testing::Values(30, 60, 120, 240, 270, 300),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "After" + std::to_string(info.param) + "Frames";
                         });

// Two pokes on the chest of the Tumbo standing still after its walk-on: the
// first plays the chest's reaction (one is due in a fresh game), the body
// following its animation; the second pushes, and hands the body from its
// animation to its behaviours and, once it has steadied, back. What is drawn
// (the chest's joint, which the renderer shows) stays on the body the
// physics moves (the chest's part) all the while, and the root the character
// stands on stays on the floor. Before, the root rose 0.27 m as the
// behaviours took over (found under the hips by a search too short to reach
// the floor) and the animation still blended in about it carried the drawn
// chest 0.27 m up off the body: the Tumbo popped up a third of its height
// and sank back; as it was handed back the drawn chest dipped 6 cm under the
// body's while the root came down.
TEST_F(InteractionGameTest, APokeOnTheChestKeepsTheDrawnTumboOnItsBody)
{
    const auto Drawn = [] { return Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(); };
    const auto Animated = [] { return Player()->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION); };
    for (const char* poke : {"reaction", "push"}) {
        const bool push = poke == std::string("push");
        ASSERT_TRUE(UntilTheChestIsStill(game.Driver(), 600, [&](float rose) {
            return std::fabs(rose) < 0.01f && HipHeight() > 0.3f &&
                   Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE);
        })) << poke;
        // The second poke pushes: the reaction the first played is not due
        // again for four seconds.
        ASSERT_EQ(VariationTracker::IsTouchReactionDue(), !push) << poke;
        platform::shell::Point at;
        InteractionCamera::TouchedLimb limb;
        ASSERT_TRUE(Pixel(LimbEnd(5), &at));
        ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
        ASSERT_EQ(limb.limbIndex, 5);
        ASSERT_TRUE(Animated()) << poke;
        const float floor = Player()->GetRootPosition().y;
        const float standing = LimbEnd(5).y;
        game.Driver().TouchBegan(3, at);
        Frames(game.Driver(), 1);
        game.Driver().TouchEnded(3);
        float apart = 0.0f;
        int apartAt = 0;
        float rootHighest = floor;
        float drawnHighest = Drawn().y;
        float bodyHighest = standing;
        int handedOver = 0;
        int handedBack = 0;
        for (int i = 1; i <= (push ? 150 : 45); ++i) {
            Frames(game.Driver(), 1);
            const float d = (Drawn() - LimbEnd(5)).magnitude();
            if (d > apart) {
                apart = d;
                apartAt = i;
            }
            if (!Animated() && handedOver == 0)
                handedOver = i;
            if (Animated() && handedOver > 0 && handedBack == 0)
                handedBack = i;
            rootHighest = std::max(rootHighest, Player()->GetRootPosition().y);
            drawnHighest = std::max(drawnHighest, Drawn().y);
            bodyHighest = std::max(bodyHighest, LimbEnd(5).y);
        }
        std::printf("poke on the chest (%s): handed to the behaviours in frame %d, back in frame %d; the drawn chest "
                    "at most %.3f m from the body's (frame %d); root from %.3f m up to %.3f m; drawn chest up to "
                    "%.3f m, the body's to %.3f m (standing %.3f m)\n",
                    poke, handedOver, handedBack, double(apart), apartAt, double(floor), double(rootHighest),
                    double(drawnHighest), double(bodyHighest), double(standing));
        // The push hands the body over and back within the frames watched;
        // the reaction keeps it following its animation.
        if (push) {
            EXPECT_GT(handedOver, 0);
            EXPECT_GT(handedBack, handedOver);
        } else {
            EXPECT_EQ(handedOver, 0);
        }
        EXPECT_LT(apart, 0.04f) << poke;
        EXPECT_LT(rootHighest - floor, 0.05f) << poke;
        EXPECT_LT(drawnHighest - standing, 0.05f) << poke;
    }
}

TEST_F(InteractionGameTest, AHandHeldAndFlickedUpIsLiftedAndThrownASlowLiftIsDropped)
{
    const float ground = HipHeight();
    // Down on the ground again a body is no higher than it stands: a thrown
    // one may come down on its back or land on its feet and stand.
    const float standingCentre = BodyCentre().y;
    ASSERT_TRUE(HoldPart(1, 2));
    // An upward drag lifts the body: the hand rises towards the finger and
    // the hip with it.
    float highest = HipHeight();
    for (int i = 0; i < 10; ++i) {
        Move(2, 0.0f, -10.0f, 1);
        highest = std::max(highest, HipHeight());
    }
    EXPECT_GT(highest, ground + 0.5f);
    EXPECT_GT(LimbEnd(1).y, 1.2f);
    if (const char* folder = std::getenv("TUMBO_INTERACTION_PNG_DIR")) {
        platform::gl::PixelImage image;
        ASSERT_TRUE(tavtest::ReadPicture(image));
        std::string error;
        WritePng(std::string(folder) + "/held.png", image, error);
    }
    // A quick flick up, let go while the finger still flies: the body
    // follows the hand up and flies on, thrown, and comes down well away
    // from where it was let go.
    Move(2, 0.0f, -30.0f, 4);
    const QMP::Vector3 released = BodyCentre();
    game.Driver().TouchEnded(2);
    Frames(game.Driver(), 2);
    const QMP::Vector3 leaving = BodyCentre();
    const float leavingSpeed =
        std::sqrt((leaving.x - released.x) * (leaving.x - released.x) +
                  (leaving.y - released.y) * (leaving.y - released.y) +
                  (leaving.z - released.z) * (leaving.z - released.z)) / (2.0f / 30.0f);
    // Grabbed, thrown by the body's speed as it is let go, then the grab goes
    // with its finger.
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"52,3", "55,3", "53,0"}));
    // The Tumbo's sounds are its entity's: it hits the ground limp and the
    // ground's sound for its fall or landing plays.
    ASSERT_NE(TumboAudio::GetPlayerAudio(), nullptr);
    ObjectAudio* sounds = &CharacterEntity::GetWorldEntity()->GetAudio();
    const TavHashId impacts[2] = {TavHashId("CollisionTumboFall"), TavHashId("CollisionTumboLand")};
    bool heard = false;
    float top = leaving.y;
    for (int i = 0; i < 90; ++i) {
        Frames(game.Driver(), 1);
        top = std::max(top, BodyCentre().y);
        for (const TavHashId& impact : impacts)
            heard = heard || ObjectAudio::HasActiveEvent(sounds, impact);
    }
    EXPECT_TRUE(heard);
    const QMP::Vector3 landed = BodyCentre();
    EXPECT_GT(leavingSpeed, 2.5f);
    EXPECT_GT(top, released.y + 0.3f);
    EXPECT_LT(landed.y, standingCentre + 0.05f);
    EXPECT_GT(Horizontal(landed, released), 1.0f);

    // Once it is down again it gets up where it came down (the start's
    // dizzy potion holds no body the network never shows dizzy), its hands
    // rising out from under a finger pressed on them; standing there again:
    // held, lifted slowly, let go when still.
    Frames(game.Driver(), 30);
    bool standing = false;
    for (int i = 0; i < 900 && !standing; ++i) {
        Frames(game.Driver(), 1);
        standing = HipHeight() > 0.35f && Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE);
    }
    ASSERT_TRUE(standing) << "the thrown Tumbo never stood again";
    EXPECT_GT(Horizontal(BodyCentre(), released), 1.0f) << "it stands where it came down";
    Frames(game.Driver(), 15);
    standins::Clear();
    ASSERT_TRUE(HoldPart(0, 3));
    Move(3, 0.0f, -1.5f, 20);
    Frames(game.Driver(), 30);
    game.Driver().TouchEnded(3);
    Frames(game.Driver(), 2);
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"52,3", "54,2", "53,0"}));
}

// Held by the chest and drawn along the ground, the Tumbo's feet slide over
// the grass: its slide sound plays with the courtyard's grass sound, and
// stops once it is let go and stands.
TEST_F(InteractionGameTest, ATumboDrawnAlongTheGroundSoundsItsSlideOverTheGrass)
{
    ObjectAudio* sounds = &CharacterEntity::GetWorldEntity()->GetAudio();
    const TavHashId slide("CollisionSlide");
    ASSERT_NE(ObjectAudio::FindEvent(sounds, slide), nullptr) << "the Tumbo's own slide event";
    EXPECT_FALSE(ObjectAudio::HasActiveEvent(sounds, slide)) << "standing, it slides over nothing";
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    game.Driver().TouchBegan(3, at);
    finger_ = at;
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u);
    const QMP::Vector3 start = BodyCentre();
    bool sliding = false;
    for (int i = 0; i < 45; ++i) {
        Move(3, 0.01f * kWidth, 0.0f, 1);
        sliding = sliding || ObjectAudio::HasActiveEvent(sounds, slide);
    }
    EXPECT_GT(Horizontal(BodyCentre(), start), 0.5f) << "drawn along";
    EXPECT_TRUE(sliding);
    EXPECT_EQ(ObjectAudio::FindEvent(sounds, slide)->GetSoundId(), TavHashId("SlideGrass"));
    game.Driver().TouchEnded(3);
    bool stopped = false;
    for (int i = 0; i < 300 && !stopped; ++i) {
        Frames(game.Driver(), 1);
        stopped = !ObjectAudio::HasActiveEvent(sounds, slide);
    }
    EXPECT_TRUE(stopped);
}

// The network's markup events sound through the Tumbo's entity: the
// footstep and the landing take the courtyard's ground sounds, a bound voice
// plays its own.
TEST_F(InteractionGameTest, TheTumbosMarkupEventsSoundThroughItsEntity)
{
    ObjectAudio* sounds = &CharacterEntity::GetWorldEntity()->GetAudio();
    struct Case {
        int32_t message;
        const char* event;
        const char* sound;
    };
    const Case cases[] = {
        {201, "Footstep", "TumboFootstepGrass"},
        {210, "CollisionTumboLand", "TumboLand"},
        {209, "CollisionTumboFall", "TumboFall"},
        {305, "VoTumboSneeze", "VoTumboEffort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ASSERT_FALSE(ObjectAudio::HasActiveEvent(sounds, TavHashId(c.event)));
        AnimSampledEventList events;
        events.Add(200, c.message, 1.0f);
        Player()->GetNetworkInstance()->GetMarkupCallbacks().Dispatch(events);
        EXPECT_TRUE(ObjectAudio::HasActiveEvent(sounds, TavHashId(c.event)));
        EXPECT_EQ(ObjectAudio::FindEvent(sounds, TavHashId(c.event))->GetSoundId(), TavHashId(c.sound));
    }
}

TEST_F(InteractionGameTest, ATumboHeldUpStillHangsFromTheHandAndIsDroppedWhenLetGo)
{
    ASSERT_TRUE(HoldPart(1, 2));
    Move(2, 0.0f, -10.0f, 10);
    Frames(game.Driver(), 5);
    // The finger stays: the hand stays where it is, and the body hangs from
    // it, off the ground, neither falling away nor swinging off.
    const QMP::Vector3 hand = LimbEnd(1);
    EXPECT_GT(hand.y, 1.2f);
    for (int i = 0; i < 45; ++i) {
        Frames(game.Driver(), 1);
        const QMP::Vector3 now = LimbEnd(1);
        const QMP::Vector3 body = BodyCentre();
        ASSERT_NEAR(now.y, hand.y, 0.1f) << i;
        ASSERT_LT(Horizontal(now, hand), 0.1f) << i;
        ASSERT_GT(body.y, hand.y - 0.8f) << i;
        ASSERT_LT(Horizontal(body, now), 0.6f) << i;
    }
    game.Driver().TouchEnded(2);
    Frames(game.Driver(), 2);
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"52,3", "54,2", "53,0"}));
}

// The ball where a returning player's saved game left it, seen from the view
// after the walk-on start (chance second 0).
class BallGameTest : public InteractionGameTest {
protected:
    BallGameTest() : InteractionGameTest(0) {}
};

TEST_F(BallGameTest, TheBallIsProddedAwayDraggedThrownAndDropped)
{
    DynamicObject* ball = Ball();
    ASSERT_NE(ball, nullptr);
    platform::shell::Point at;
    // The returning player's ball lies where the saved game left it, just
    // off the view's left edge: the player pans the camera left with a
    // finger drawn right over open ground, and the view stays there.
    ASSERT_TRUE(Pixel(ball->GetPosition(), &at));
    ASSERT_LT(at.x, 0.0f) << "the ball is in view from the start";
    ASSERT_NO_FATAL_FAILURE(PanRight(16, 0.2f));

    const QMP::Vector3 start = ball->GetPosition();
    const Vector4 eye = CameraManager::GetRegistry().mainCamera->position;
    ASSERT_TRUE(Pixel(start, &at));
    ASSERT_GT(at.x, kWidth / 4.0f) << "the pan did not bring the ball into view";
    ASSERT_LT(at.x, kWidth * 3.0f / 4.0f) << "the pan did not bring the ball into view";

    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 20);

    // Event 50 with the factory type, -1 and the ball; the ball rolled away
    // from the camera.
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"50,3"}));
    const QMP::Vector3 poked = ball->GetPosition();
    const float before = std::hypot(start.x - eye.x, start.z - eye.z);
    const float after = std::hypot(poked.x - eye.x, poked.z - eye.z);
    EXPECT_GT(after, before + 0.2f);

    // Let it come to rest, then drag it up and flick it.
    Frames(game.Driver(), 120);
    standins::Clear();
    ASSERT_TRUE(Pixel(ball->GetPosition(), &at));
    finger_ = at;
    game.Driver().TouchBegan(4, at);
    Frames(game.Driver(), 14);
    EXPECT_EQ(EventCount("52,3"), 1u);
    Move(4, 0.0f, -10.0f, 6);
    EXPECT_GT(ball->GetPosition().y, start.y + 0.5f);
    game.Driver().TouchEnded(4);
    Frames(game.Driver(), 2);
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"52,3", "55,3"}));

    // Held again once it has rolled to rest and the view has come round to
    // it (from the returning player's start the throw carries it far, and a
    // ball still rolling leaves the finger before the hold begins), and let
    // go when still: dropped.
    int still = 0;
    for (int i = 0; i < 600 && still < 20; ++i) {
        const QMP::Vector3 was = ball->GetPosition();
        const Vector4 wasEye = CameraManager::GetRegistry().mainCamera->position;
        Frames(game.Driver(), 1);
        const QMP::Vector3 now = ball->GetPosition();
        const Vector4 nowEye = CameraManager::GetRegistry().mainCamera->position;
        const bool rests = Horizontal(now, was) < 1e-3f && std::abs(now.y - was.y) < 1e-3f &&
                           std::hypot(nowEye.x - wasEye.x, nowEye.z - wasEye.z) < 1e-3f;
        still = rests ? still + 1 : 0;
    }
    ASSERT_EQ(still, 20) << "the thrown ball never came to rest in a still view";
    standins::Clear();
    ASSERT_TRUE(Pixel(ball->GetPosition(), &at));
    finger_ = at;
    game.Driver().TouchBegan(5, at);
    Frames(game.Driver(), 14);
    // Moving slowly (a finger held still would open the place mode).
    Move(5, 0.0f, -2.0f, 20);
    Move(5, 0.0f, 2.0f, 10);
    game.Driver().TouchEnded(5);
    Frames(game.Driver(), 2);
    const std::vector<std::string> events = TouchEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "52,3");
    EXPECT_EQ(events.back(), "54,2");
}


// What the touch manager holds, for failure messages.
std::string Holding()
{
    std::string out;
    for (auto* node = TouchManager::GetTouches().GetHead(); node; node = node->next) {
        ExtendedTouchEvent* touch = node->item;
        if (auto* grab = dynamic_cast<CharacterGrabInteraction*>(touch))
            out += " grab(limb " + std::to_string(grab->limb) + ", jerk " + std::to_string(grab->jerk) +
                   (grab->IsActive() ? "" : ", ended") + ")";
        else if (auto* stroke = dynamic_cast<StrokeInteraction*>(touch))
            out += std::string(" stroke(") + (stroke->IsActive() ? "" : "ended, ") + "activity " +
                   std::to_string(stroke->strokeActivity) + ", reward " + std::to_string(stroke->rewardTimer.GetElapsed()) + ")";
        else if (dynamic_cast<Interaction*>(touch))
            out += " interaction";
        else
            out += " touch";
    }
    return out + " on the Tumbo: " + std::to_string(InteractionList::CountInteractionsOn(Player()));
}

using tavtest::Plays;

TEST_F(InteractionGameTest, AHoldOnTheTopOfTheIdlingHeadStrokesItAndOneSecondOfRubbingIsRewardedOnce)
{
    Tumbo* tumbo = Player();
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    constexpr const char* kStroked = "AnimationStates|Idle|StrokeHead";
    // Just below the top of the head, over the head's limb.
    const QMP::Vector3 top = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(QMP::Vector3(top.x, top.y - 0.03f, top.z), &at));
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, 2);
    game.Driver().TouchBegan(1, at);
    finger_ = at;
    Frames(game.Driver(), 14);
    EXPECT_TRUE(Plays(*tumbo, kStroked));
    EXPECT_EQ(EventCount("52,3"), 0u);
    // Rubbing back and forth across the head for two seconds, in long and
    // short strokes (the rubbing is the change of the movement's length).
    const float strokes[4] = {8.0f, -8.0f, 2.0f, -2.0f};
    for (int i = 0; i < 60; ++i)
        Move(1, strokes[i % 4], 0.0f, 1);
    EXPECT_EQ(EventCount("56,1"), 1u) << Holding();
    // The stroke plays on the network until the finger lifts.
    EXPECT_GT(tumbo->GetControlParameterByName("ControlParameters|StrokeStrength"), 0.0f);
    EXPECT_TRUE(Plays(*tumbo, kStroked));
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 2);
    EXPECT_EQ(EventCount("56,1"), 1u);
    // Then the network goes back to the idle.
    for (int i = 0; i < 120 && Plays(*tumbo, kStroked); ++i)
        Frames(game.Driver(), 1);
    EXPECT_FALSE(Plays(*tumbo, kStroked));
    EXPECT_TRUE(Plays(*tumbo, "AnimationStates|Idle|Idle"));
}

TEST_F(InteractionGameTest, ATapOnOpenGroundSendsTheTumboWalkingThere)
{
    Tumbo* tumbo = Player();
    const QMP::Vector3 start = tumbo->GetRootPosition();
    // Open ground near the Tumbo, where its idle lets it stay: no nearer the
    // camera than the idle's nearest distance (nearer, the idle walks it
    // back; the framer brings the camera round in line with it, so its depth
    // before the camera is what counts) and no farther than its farthest,
    // with the walk's stopping reach to spare; nothing but the ground under
    // the finger.
    const AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    const float nearestStay = director->GetPlacement().distance[TumboPositioning::kDefaultMinZ] + 0.35f;
    const float farthestStay = director->GetPlacement().distance[TumboPositioning::kDefaultMaxZ] - 0.35f;
    const Vector4 camera = CameraManager::GetRegistry().mainCamera->position;
    QMP::Vector3 spot;
    platform::shell::Point at;
    bool open = false;
    for (const auto& [dx, dz] : {std::pair{1.2f, 0.6f}, std::pair{-1.2f, 0.6f}, std::pair{0.0f, 1.2f},
                                 std::pair{1.5f, -0.5f}, std::pair{-1.5f, -0.5f}, std::pair{1.2f, -1.0f},
                                 std::pair{-1.2f, -1.0f}, std::pair{0.0f, -1.2f}}) {
        spot = QMP::Vector3(start.x + dx, 0.0f, start.z + dz);
        if (camera.z - spot.z < nearestStay || std::hypot(spot.x - camera.x, spot.z - camera.z) > farthestStay)
            continue;
        InteractionCamera::ObjectPick pick;
        InteractionCamera::TouchedLimb limb;
        Vector4 ground;
        if (Pixel(spot, &at) && !tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) &&
            !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
            tavtest::GameCamera().RaycastFromScreen(at.x, at.y, &ground) && std::fabs(ground.y) < 0.05f) {
            open = true;
            break;
        }
    }
    ASSERT_TRUE(open);
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 20);
    // Event 51 with the pixel's x and y.
    EXPECT_EQ(TouchEvents(), (std::vector<std::string>{"51,2"}));
    float nearest = Horizontal(tumbo->GetRootPosition(), spot);
    for (int i = 0; i < 180; ++i) {
        Frames(game.Driver(), 1);
        nearest = std::min(nearest, Horizontal(tumbo->GetRootPosition(), spot));
    }
    EXPECT_LT(nearest, 0.5f);
    // And it stops there: a second later and a second after that it is
    // where it stopped, near the spot. (In this game the body sinks to the
    // ground on the way, under the walk's animation, and stays down: its
    // hips are not looked at here.)
    QMP::Vector3 stopped = tumbo->GetRootPosition();
    bool still = false;
    for (int second = 0; second < 20 && !still; ++second) {
        Frames(game.Driver(), 60);
        const QMP::Vector3 now = tumbo->GetRootPosition();
        still = Horizontal(now, stopped) < 0.03f;
        stopped = now;
    }
    EXPECT_TRUE(still);
    EXPECT_LT(Horizontal(stopped, spot), 0.35f);
}

TEST_F(InteractionGameTest, AJerkyDragOfTheChestTurnsIntoTicklingAndSwipesAcrossTheTorsoRaiseIt)
{
    Tumbo* tumbo = Player();
    // Held twice, a Tumbo shaken by one of the fingers is tickled: a first
    // finger holds it by the hips, a second takes its chest.
    platform::shell::Point hips;
    ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &hips));
    game.Driver().TouchBegan(4, hips);
    Frames(game.Driver(), 14);
    ASSERT_EQ(CharacterGrabInteraction::GetLiveCount(), 1) << Holding();
    standins::Clear();
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    game.Driver().TouchBegan(3, at);
    finger_ = at;
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << Holding();
    EXPECT_EQ(TickleController::GetLiveCount(), 0);
    // Shaken up and down: each swipe's plane passes through the torso.
    for (int i = 0; i < 20 && TickleController::GetLiveCount() == 0; ++i)
        Move(3, 0.0f, i % 2 ? 24.0f : -24.0f, 1);
    EXPECT_EQ(TickleController::GetLiveCount(), 1) << Holding();
    // The hips are let go; the shaking finger tickles on.
    game.Driver().TouchEnded(4);
    // The swipes across the torso, from over the chest to under the hips
    // where they are drawn (a swipe is tested against the hips, the body's
    // middle), raise the intensity the network is told.
    bool tickled = false;
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        platform::shell::Point chestAt;
        platform::shell::Point hipsAt;
        ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &chestAt));
        ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &hipsAt));
        Move(3, 0.0f, (i % 2 ? hipsAt.y + 30.0f : chestAt.y - 30.0f) - finger_.y, 1);
        tickled = tickled || (tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE) &&
                              Plays(*tumbo, "PhysicsStates|Physics|Tickle"));
        highest = std::max(highest, tumbo->GetControlParameterByName("ControlParameters|Tickle_Intensity"));
    }
    EXPECT_GT(highest, 0.2f);
    // Let go: the tickle ends; the Tumbo is asked to get up when its
    // network showed the tickle state.
    game.Driver().TouchEnded(3);
    Frames(game.Driver(), 2);
    EXPECT_EQ(TickleController::GetLiveCount(), 0);
    EXPECT_EQ(tumbo->GetControlParameterByName("ControlParameters|Tickle_Intensity"), 0.0f);
    // The network showed the tickle, so the Tumbo is asked to get up: it
    // plays the get-up and then idles, following its animation again.
    ASSERT_TRUE(tickled);
    bool getUpPlayed = false;
    bool gettingUp = false;
    bool back = false;
    for (int i = 0; i < 600 && !back; ++i) {
        Frames(game.Driver(), 1);
        EXPECT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE)) << i;
        getUpPlayed = getUpPlayed || Plays(*tumbo, "PhysicsStates|Physics|GetUp");
        gettingUp = gettingUp || tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK) ||
                    tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK);
        back = gettingUp && tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION) &&
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE);
    }
    EXPECT_TRUE(getUpPlayed);
    EXPECT_TRUE(gettingUp);
    EXPECT_TRUE(back);
}

// A balloon the Tumbo holds can be taken by its string: a hold on it makes
// a carry whose string end stays under the finger as the finger moves, and
// the balloon follows. A tap on the other balloon pops it: it loses its air,
// flies off and is gone.
// The held objects' touches were measured with the Tumbo standing just
// right of the middle of the view from the first refresh: the walk-on that
// ends there (kWalkOnToTheMiddleStart).
class HeldByTheFingerGameTest : public InteractionGameTest {
protected:
    HeldByTheFingerGameTest() : InteractionGameTest(tavtest::kWalkOnToTheMiddleStart) {}

    // Finger 1 put down on `carried` at `at`, following it as it sways until
    // the hold is seen (at most 14 frames).
    void FingerOnTheBalloon(const Balloon& carried, platform::shell::Point at)
    {
        standins::Clear();
        game.Driver().TouchBegan(1, at);
        finger_ = at;
        for (int i = 0; i < 14 && EventCount("52,3") == 0; ++i) {
            Frames(game.Driver(), 1);
            const platform::physics::Vec3 p = carried.GetBody()->globalPose().p;
            if (Pixel(QMP::Vector3(p.x, p.y, p.z), &finger_))
                game.Driver().TouchMoved(1, finger_);
        }
    }

    // The start's balloons handed to the Tumbo and a second for them to rise:
    // the balloons tied to it.
    std::vector<Balloon*> BalloonsInTheTumbosHands()
    {
        GameBalloonWiring::BalloonsToHands(GameSystemOrder::Balloons());
        Frames(game.Driver(), 60);
        std::vector<Balloon*> held;
        for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
            if (b->GetAttachKind() == Balloon::kAttachCharacter)
                held.push_back(b);
        return held;
    }

    // Of the balloons the Tumbo holds, one the finger can reach at *at: the
    // nearest thing under its pixel, not a limb; waits up to 60 frames for
    // one to drift clear. Null when none did.
    Balloon* BalloonTheFingerCanReach(const std::vector<Balloon*>& held, platform::shell::Point* at)
    {
        for (int i = 0; i < 60; ++i) {
            for (Balloon* b : held) {
                const platform::physics::Vec3 p = b->GetBody()->globalPose().p;
                InteractionCamera::ObjectPick pick;
                InteractionCamera::TouchedLimb limb;
                if (Pixel(QMP::Vector3(p.x, p.y, p.z), at) &&
                    tavtest::GameCamera().PickObject(at->x, at->y, 1, &pick) == b &&
                    !tavtest::GameCamera().GetTouchedLimb(at->x, at->y, &limb))
                    return b;
            }
            Frames(game.Driver(), 1);
        }
        return nullptr;
    }
};

TEST_F(HeldByTheFingerGameTest, AHeldBalloonFollowsTheFingerAndATapPopsABalloon)
{
    const std::vector<Balloon*> held = BalloonsInTheTumbosHands();
    ASSERT_EQ(held.size(), 2u);
    platform::shell::Point at;
    Balloon* carried = BalloonTheFingerCanReach(held, &at);
    ASSERT_NE(carried, nullptr);
    Balloon* other = held[0] == carried ? held[1] : held[0];
    FingerOnTheBalloon(*carried, at);
    // The carry: event 52 and the string tied to the finger's drag actor.
    ASSERT_EQ(EventCount("52,3"), 1u) << Holding();
    EXPECT_EQ(carried->GetAttachKind(), Balloon::kAttachPoint);
    const auto onScreen = [](const platform::physics::Vec3& p) {
        platform::shell::Point out{-1000.0f, -1000.0f};
        Pixel(QMP::Vector3(p.x, p.y, p.z), &out);
        return out;
    };
    const platform::shell::Point balloonBefore = onScreen(carried->GetBody()->globalPose().p);
    // Away from the Tumbo, so it does not reach for it.
    const float away = at.x < kWidth / 2 ? -4.0f : 4.0f;
    for (int i = 0; i < 15; ++i) {
        Move(1, away, 1.0f, 1);
    }
    Frames(game.Driver(), 20);
    ASSERT_EQ(carried->GetAttachKind(), Balloon::kAttachPoint);
    const platform::shell::Point end = onScreen(carried->GetAnchor());
    EXPECT_LT(std::hypot(end.x - finger_.x, end.y - finger_.y), 6.0f);
    const platform::physics::Vec3 body = carried->GetBody()->globalPose().p;
    const platform::physics::Vec3 anchor = carried->GetAnchor();
    const float string = std::sqrt((body.x - anchor.x) * (body.x - anchor.x) + (body.y - anchor.y) * (body.y - anchor.y) +
                                   (body.z - anchor.z) * (body.z - anchor.z));
    EXPECT_LT(string, 1.05f);
    const platform::shell::Point balloonAfter = onScreen(body);
    EXPECT_GT((balloonAfter.x - balloonBefore.x) * away, 30.0f * std::fabs(away));

    // A tap on the other balloon pops it: event 42, it deflates and is gone.
    // (Tapped where nothing nearer covers it: the Tumbo's body may sway in
    // front of the hand that holds it.)
    const int32_t count = Balloon::GetListCount();
    for (int i = 0; i < 240 && EventCount("42,3") == 0; ++i) {
        const platform::physics::Vec3 q = other->GetBody()->globalPose().p;
        platform::shell::Point tap;
        InteractionCamera::ObjectPick pick;
        InteractionCamera::TouchedLimb limb;
        if (!Pixel(QMP::Vector3(q.x, q.y, q.z), &tap) ||
            tavtest::GameCamera().PickObject(tap.x, tap.y, 0, &pick) != other ||
            tavtest::GameCamera().GetTouchedLimb(tap.x, tap.y, &limb)) {
            Frames(game.Driver(), 1);
            continue;
        }
        game.Driver().TouchBegan(2, tap);
        Frames(game.Driver(), 1);
        game.Driver().TouchEnded(2);
        Frames(game.Driver(), 2);
    }
    EXPECT_EQ(EventCount("42,3"), 1u);
    bool gone = false;
    for (int i = 0; i < 150 && !gone; ++i) {
        Frames(game.Driver(), 1);
        gone = true;
        for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
            gone = gone && b != other;
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(Balloon::GetListCount(), count - 1);
    // The carried one is still on the finger.
    EXPECT_EQ(carried->GetAttachKind(), Balloon::kAttachPoint);
    // Let go in the open: a balloon let go over an object that takes
    // balloons or over the Tumbo is tied to it, so the finger goes up off
    // whatever it stopped over (where the Tumbo stood, a crate) first.
    const auto overSomething = [this] {
        InteractionCamera::ObjectPick pick;
        InteractionCamera::TouchedLimb limb;
        return tavtest::GameCamera().PickObject(finger_.x, finger_.y, 1, &pick) != nullptr ||
               tavtest::GameCamera().GetTouchedLimb(finger_.x, finger_.y, &limb);
    };
    for (int i = 0; i < 40 && overSomething(); ++i)
        Move(1, 0.0f, -4.0f, 1);
    ASSERT_FALSE(overSomething()) << "no open air above the finger at " << finger_.x << ", " << finger_.y;
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 2);
    EXPECT_FALSE(carried->IsAttached());
}

// A balloon carried by its string and let go over the Tumbo's chest is tied
// to its middle: the string hangs from the chest, where the finger let it
// go, not from a hand, on the generated biped whose trunk has no middle
// part of its own.
TEST_F(HeldByTheFingerGameTest, ABalloonLetGoOverTheChestIsTiedToTheChest)
{
    const std::vector<Balloon*> held = BalloonsInTheTumbosHands();
    ASSERT_EQ(held.size(), 2u);
    platform::shell::Point at;
    Balloon* carried = BalloonTheFingerCanReach(held, &at);
    ASSERT_NE(carried, nullptr);
    FingerOnTheBalloon(*carried, at);
    ASSERT_EQ(EventCount("52,3"), 1u) << Holding();
    ASSERT_EQ(carried->GetAttachKind(), Balloon::kAttachPoint);

    // The finger drawn onto the chest: the pixel a third of the way from
    // the chest tracker down to the hips, where the body's middle is under
    // the finger.
    Tumbo* tumbo = Player();
    const auto chestPixel = [&] {
        platform::shell::Point chest;
        platform::shell::Point hips;
        Pixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &chest);
        Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &hips);
        return platform::shell::Point{chest.x + (hips.x - chest.x) / 3.0f, chest.y + (hips.y - chest.y) / 3.0f};
    };
    const platform::shell::Point target = chestPixel();
    const int steps = 6;
    const float dx = (target.x - finger_.x) / steps, dy = (target.y - finger_.y) / steps;
    Move(1, dx, dy, steps);
    finger_ = chestPixel();
    game.Driver().TouchMoved(1, finger_);
    Frames(game.Driver(), 1);
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(finger_.x, finger_.y, &limb));
    ASSERT_EQ(limb.limbIndex, CharacterGrabInteraction::kSpine) << "the finger is not over the middle";
    ASSERT_EQ(carried->GetAttachKind(), Balloon::kAttachPoint) << "the Tumbo caught the balloon on the way";
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 30);

    ASSERT_EQ(carried->GetAttachKind(), Balloon::kAttachCharacter);
    EXPECT_EQ(carried->GetBodyPart(), CharacterGrabInteraction::kSpine);
    const platform::physics::Vec3 knot = carried->GetAnchor();
    const auto from = [&](int32_t tracker) {
        const QMP::Vector3& q = tumbo->GetJointTracker(tracker).GetPosition();
        return (knot - platform::physics::Vec3(q.x, q.y, q.z)).length();
    };
    const float chest = from(Tumbo::kTrackerSpineHi), hips = from(Tumbo::kTrackerHip),
                left = from(Tumbo::kTrackerLeftHandAttachment), right = from(Tumbo::kTrackerRightHandAttachment);
    std::printf("tied %.3f m from the chest, %.3f from the hips, %.3f and %.3f from the hands\n", double(chest),
                double(hips), double(left), double(right));
    EXPECT_LT(chest, 0.15f) << "the string is not tied at the chest";
    EXPECT_LT(chest, hips);
    EXPECT_GT(left, chest + 0.1f);
    EXPECT_GT(right, chest + 0.1f);
    // Tied there, the balloon floats above the Tumbo, its string's length
    // from the knot at most.
    const platform::physics::Vec3 body = carried->GetBody()->globalPose().p;
    EXPECT_GT(body.y, knot.y);
    EXPECT_LT((body - knot).length(), Balloon::kStringLength + 0.1f);
}

// The I key's command blows a balloon up on the ground where the last tap
// landed: it grows there while the Tumbo looks at it, then flies off.
TEST_F(InteractionGameTest, TheDebugCommandBlowsABalloonUpWhereTheLastTapLanded)
{
    InventoryManager* inventory = ProfileManager::GetProfile()->inventory;
    const TavStringT red("balloon_red");
    const int32_t owned = inventory->GetItemCount(red, false);
    ASSERT_GE(owned, 1);
    const QMP::Vector3 root = Player()->GetRootPosition();
    QMP::Vector3 spot;
    platform::shell::Point at;
    bool open = false;
    for (const auto& [dx, dz] : {std::pair{1.5f, -0.5f}, std::pair{-1.5f, -0.5f}, std::pair{1.2f, 0.6f},
                                 std::pair{-1.2f, 0.6f}, std::pair{0.0f, 1.2f}}) {
        spot = QMP::Vector3(root.x + dx, 0.0f, root.z + dz);
        InteractionCamera::ObjectPick pick;
        InteractionCamera::TouchedLimb limb;
        Vector4 ground;
        if (Pixel(spot, &at) && !tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) &&
            !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb) &&
            tavtest::GameCamera().RaycastFromScreen(at.x, at.y, &ground) && std::fabs(ground.y) < 0.05f) {
            spot = QMP::Vector3(ground.x, ground.y, ground.z);
            open = true;
            break;
        }
    }
    ASSERT_TRUE(open);
    TavAppCallbackData url{};
    url.text = kBalloonAtTapCommandURL;
    const int32_t before = Balloon::GetListCount();
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 2);
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    ASSERT_EQ(Balloon::GetListCount(), before + 1);
    Balloon* balloon = nullptr;
    for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
        balloon = b;
    ASSERT_NE(balloon, nullptr);
    Frames(game.Driver(), 10);
    const platform::physics::Vec3 growing = balloon->GetBody()->globalPose().p;
    EXPECT_LT(std::hypot(growing.x - spot.x, growing.z - spot.z), 0.3f);
    EXPECT_GT(balloon->GetInflation(), 0.0f);
    EXPECT_FALSE(balloon->IsActive());
    const Interest* looked = Player()->GetInterests().GetCurrentInterest();
    ASSERT_NE(looked, nullptr);
    EXPECT_EQ(looked->GetSubject(), balloon);
    // Full, it takes its balloon from the inventory and rises.
    Frames(game.Driver(), 40);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_EQ(inventory->GetItemCount(red, false), owned - 1);
    Frames(game.Driver(), 30);
    EXPECT_GT(balloon->GetBody()->globalPose().p.y, growing.y + 0.5f);
}

} // namespace

// The crate nearest a screen point among the returning player's crates.
DynamicObject* CrateNear(const platform::shell::Point& near)
{
    DynamicObject* best = nullptr;
    float closest = 1e9f;
    for (DynamicObject* object : DynamicObject::GetAllObjects()) {
        platform::shell::Point at;
        if (!object || object->IsDestroyed() || std::string(object->GetSpecificationName()) != "Crate" ||
            !Pixel(object->GetPosition(), &at))
            continue;
        if (const float d = std::hypot(at.x - near.x, at.y - near.y); d < closest) {
            closest = d;
            best = object;
        }
    }
    return best;
}

// The returning player's crate that stands alone at the front left of the
// courtyard: a finger held on it takes it, the crate rises and slides with
// the finger, and once let go it drops where the finger left it.
TEST_F(InteractionGameTest, AHeldCrateFollowsTheFingerAndDropsWhereItIsLetGo)
{
    DynamicObject* crate = CrateNear({0.25f * kWidth, 0.85f * kHeight});
    ASSERT_NE(crate, nullptr);
    const QMP::Vector3 start = crate->GetPosition();
    ASSERT_LT(start.y, 0.35f) << "the crate does not stand on the ground";
    // Held above its middle: a finger pulling a grounded object down slides
    // it away instead of lifting it.
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(QMP::Vector3(start.x, start.y + 0.2f, start.z), &at));
    ASSERT_GT(at.x, 0.0f);
    ASSERT_LT(at.x, static_cast<float>(kWidth));
    ASSERT_LT(at.y, static_cast<float>(kHeight));

    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the crate:" << Holding();
    EXPECT_LT(Horizontal(crate->GetPosition(), start), 0.05f) << "the crate moved before the finger did";

    // Up and to the right, 3 pixels a frame each way (a finger held still
    // would open the place mode), then held there.
    Move(6, 3.0f, -3.0f, 20);
    Frames(game.Driver(), 15);
    const platform::shell::Point held = finger_;
    const QMP::Vector3 lifted = crate->GetPosition();
    platform::shell::Point seen;
    ASSERT_TRUE(Pixel(lifted, &seen));
    EXPECT_NEAR(seen.x - at.x, held.x - at.x, 10.0f) << "the crate did not follow the finger across";
    EXPECT_NEAR(seen.y - at.y, held.y - at.y, 10.0f) << "the crate did not follow the finger up";
    EXPECT_GT(lifted.y, start.y + 0.3f);
    EXPECT_GT(Horizontal(lifted, start), 0.3f);

    // Let go of with the finger still: dropped, and it comes down below
    // where the finger left it.
    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 2);
    const std::vector<std::string> events = TouchEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "52,3");
    EXPECT_EQ(events.back(), "54,2");
    Frames(game.Driver(), 60);
    const QMP::Vector3 landed = crate->GetPosition();
    EXPECT_LT(landed.y, 0.35f) << "the crate did not come down";
    // Straight down across the view; along the view's depth it carries on a
    // little, as the drag was still drawing it towards the courtyard's
    // nearest resting place when let go.
    EXPECT_NEAR(landed.x, lifted.x, 0.15f) << "the crate did not drop where it was let go";
    EXPECT_LT(Horizontal(landed, lifted), 1.0f) << "the crate did not drop where it was let go";
    EXPECT_GT(Horizontal(landed, start), 0.3f);
    ASSERT_TRUE(Pixel(landed, &seen));
    EXPECT_NEAR(seen.x, held.x, 25.0f);
}

QMP::Vector3 At(const platform::physics::RigidActor* actor)
{
    const platform::physics::Vec3 p = actor->globalPose().p;
    return QMP::Vector3(p.x, p.y, p.z);
}

// The courtyard's punch bag, at the left edge of the view: a finger held on
// the bag's body takes the bag by its handle (the handle comes off the
// stand's arm to the finger), the bag hangs below it, follows the finger
// across the view and swings on its chain when the finger stops; let go, the
// handle goes back onto the arm and the bag hangs still below it again.
// A finger held still on the punch bag takes it to be placed, stand and
// all: the handle, which the hold took off the arm, is back on it while the
// placement moves the bag.
TEST_F(InteractionGameTest, AStillHoldOnThePunchBagPlacesItWithItsHandleOnTheArm)
{
    // The bag's handle from its stand (the placement may make the bag
    // anew), or nothing when there is no bag.
    const auto onArm = [](QMP::Vector3* out) {
        auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
        const platform::physics::RigidActor* stand = bag ? bag->GetPhysics()->GetRootActor() : nullptr;
        if (!stand || !bag->GetHandleActor())
            return false;
        const QMP::Vector3 h = At(bag->GetHandleActor()), s = At(stand);
        *out = QMP::Vector3(h.x - s.x, h.y - s.y, h.z - s.z);
        return true;
    };
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    QMP::Vector3 home;
    ASSERT_TRUE(onArm(&home));
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(At(bag->GetBagActor()), &at));
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 30);
    ASSERT_TRUE(ObjectPlacementManager::IsActive()) << "the still hold did not take the bag to be placed";
    Frames(game.Driver(), 60);
    QMP::Vector3 now;
    ASSERT_TRUE(onArm(&now));
    EXPECT_LT(std::hypot(now.x - home.x, now.y - home.y, now.z - home.z), 0.05f) << "the handle is off the arm";
    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 60);
    ASSERT_TRUE(onArm(&now));
    EXPECT_LT(std::hypot(now.x - home.x, now.y - home.y, now.z - home.z), 0.05f) << "the handle is off the arm";
}

TEST_F(HeldByTheFingerGameTest, AHeldPunchBagIsCarriedByItsHandleAndSwingsBelowTheFinger)
{
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    const QMP::Vector3 handleStart = At(bag->GetHandleActor());
    const QMP::Vector3 bagStart = At(bag->GetBagActor());
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(bagStart, &at));
    ASSERT_GT(at.x, 0.0f) << "the bag is out of view";
    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the bag:" << Holding();

    // Across the view to the right, 4 pixels a frame, then held still.
    Move(6, 4.0f, 0.0f, 30);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 30; ++i) {
        Frames(game.Driver(), 1);
        // The bag's sideways offset from under the handle, across the view.
        const float offset = At(bag->GetBagActor()).x - At(bag->GetHandleActor()).x;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
    }
    const QMP::Vector3 handle = At(bag->GetHandleActor());
    const QMP::Vector3 body = At(bag->GetBagActor());
    EXPECT_GT(Horizontal(handle, handleStart), 1.0f) << "the handle stayed on the arm";
    EXPECT_GT(Horizontal(body, bagStart), 1.0f) << "the bag stayed where it hung";
    platform::shell::Point seen;
    ASSERT_TRUE(Pixel(handle, &seen));
    EXPECT_NEAR(seen.x, finger_.x, 15.0f) << "the handle is not under the finger";
    EXPECT_NEAR(seen.y, finger_.y, 15.0f) << "the handle is not under the finger";
    ASSERT_TRUE(Pixel(body, &seen));
    EXPECT_NEAR(seen.x, finger_.x, 30.0f) << "the bag did not follow the finger across";
    EXPECT_GT(seen.y, finger_.y) << "the bag does not hang below the finger";
    // Stopped, the bag swings past under the handle, one way and back.
    EXPECT_GT(highest, 0.1f);
    EXPECT_LT(lowest, -0.1f);

    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 2);
    const std::vector<std::string> events = TouchEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "54,2") << "the bag was not let go";
    Frames(game.Driver(), 150);
    EXPECT_LT(Horizontal(At(bag->GetHandleActor()), handleStart), 0.05f) << "the handle is not back on the arm";
    EXPECT_NEAR(At(bag->GetHandleActor()).y, handleStart.y, 0.05f) << "the handle is not back on the arm";
    // Let go swinging, the bag swings on below the arm for some seconds,
    // slowed only by its own damping (a swing can still carry it 0.14 m off
    // three seconds on), and then hangs still where it hung: within 5 cm of
    // it for a whole swing, a second, within fifteen seconds of the let-go.
    int32_t still = 0;
    float off = Horizontal(At(bag->GetBagActor()), bagStart);
    for (int32_t i = 0; i < 750 && still < 60; ++i) {
        Frames(game.Driver(), 1);
        off = Horizontal(At(bag->GetBagActor()), bagStart);
        still = off < 0.05f ? still + 1 : 0;
    }
    EXPECT_GE(still, 60) << "the bag still swings " << off << " m from where it hung";
}

// How far the punch bag leans from upright, in degrees, and the middle of
// its top face.
float BagTilt(const PunchBag& bag)
{
    const platform::physics::Vec3 up = bag.GetBagActor()->globalPose().q.rotate(platform::physics::Vec3(0.0f, 1.0f, 0.0f));
    return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}
QMP::Vector3 BagTop(const PunchBag& bag)
{
    const platform::physics::Transform pose = bag.GetBagActor()->globalPose();
    const float half = bag.GetHittableObject()->GetCachedLocalHalfExtents().y;
    const platform::physics::Vec3 top = pose.transform(platform::physics::Vec3(0.0f, half, 0.0f));
    return QMP::Vector3(top.x, top.y, top.z);
}

// The punch bag carried off and let go, one place after another, wherever a
// finger can take it: lying on the ground in front of its stand, low to
// either side, high above the arm, still moving or held still first. Each
// time the handle goes back onto the arm and the bag comes to hang upright
// below it, its top where it hung at the start: it neither lies nor leans
// against its stand's post.
TEST_F(HeldByTheFingerGameTest, APunchBagLetGoAnywhereHangsUprightFromItsArmAgain)
{
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    const QMP::Vector3 handleStart = At(bag->GetHandleActor());
    const QMP::Vector3 topStart = BagTop(*bag);
    ASSERT_LT(BagTilt(*bag), 1.0f);
    // Where the finger lets go: across the view from the arm and above the
    // ground (metres), where the carried bag's depth settles in front of the
    // stand; and how many frames it is held still there first.
    const struct {
        const char* what;
        float across, height;
        int still;
    } kPlaces[] = {
        {"lying on the ground in front of the stand", 0.0f, 0.4f, 20},
        {"on the ground a little to the right", 0.5f, 0.3f, 20},
        {"on the ground a little to the left", -0.5f, 0.3f, 20},
        {"low and still moving", 0.3f, 0.3f, 0},
        {"low, two metres over and still moving", 2.0f, 0.3f, 0},
        {"on the ground in front once more", 0.0f, 0.3f, 20},
        {"level with the arm, to the right", 1.5f, 1.5f, 20},
        {"high above the arm", 0.0f, 3.5f, 20},
        {"high and still moving", 1.0f, 3.0f, 0},
    };
    for (const auto& place : kPlaces) {
        SCOPED_TRACE(place.what);
        platform::shell::Point at;
        ASSERT_TRUE(Pixel(At(bag->GetBagActor()), &at));
        finger_ = at;
        standins::Clear();
        game.Driver().TouchBegan(6, at);
        Frames(game.Driver(), 14);
        ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the bag:" << Holding();
        // A start across (a finger held still would place the bag), then
        // over a second to the place.
        Move(6, 4.0f, 0.0f, 3);
        platform::shell::Point to;
        ASSERT_TRUE(Pixel(QMP::Vector3(handleStart.x + place.across, place.height, 0.0f), &to));
        Move(6, (to.x - finger_.x) / 30.0f, (to.y - finger_.y) / 30.0f, 30);
        Frames(game.Driver(), place.still);
        ASSERT_FALSE(ObjectPlacementManager::IsActive()) << "the hold took the bag to be placed";
        ASSERT_GT(Horizontal(At(bag->GetHandleActor()), handleStart), 1.0f) << "the bag was not carried off";
        game.Driver().TouchEnded(6);
        // Within twenty seconds the bag hangs upright and still below the
        // arm, its top where it hung, for a whole second (it may swing a
        // while on its chain first).
        int hanging = 0;
        float tilt = 0.0f, off = 0.0f;
        for (int i = 0; i < 600 && hanging < 30; ++i) {
            Frames(game.Driver(), 1);
            tilt = BagTilt(*bag);
            const QMP::Vector3 top = BagTop(*bag);
            off = std::hypot(top.x - topStart.x, top.y - topStart.y, top.z - topStart.z);
            hanging = tilt < 3.0f && off < 0.03f ? hanging + 1 : 0;
        }
        EXPECT_GE(hanging, 30) << "the bag leans " << tilt << " degrees, its top " << off << " m from under the arm";
        const QMP::Vector3 handle = At(bag->GetHandleActor());
        EXPECT_LT(std::hypot(handle.x - handleStart.x, handle.y - handleStart.y, handle.z - handleStart.z), 0.02f)
            << "the handle is not back on the arm";
    }
}

// What the game saves for an object (the program saves the courtyard's
// objects every main-game frame, with the program's own saver): the saved
// position of one of its actors, by the actor's name.
bool SavedActorPosition(DynamicObject* object, const char* actor, QMP::Vector3* out)
{
    DynamicObject* objects[] = {object};
    TavDictionary dictionary;
    DopFile::SaveEntities(objects, dictionary);
    TavStringT text;
    dictionary.WriteToString(&text, dictionary.GetRoot(), 1);
    TavJSON document;
    const TavJSONValue* items = nullptr;
    const TavJSONValue* physics = nullptr;
    if (document.Parse(text.CStr(), text.GetLength()) != 1 ||
        !TavJSON::GetArrayByName(document.GetRoot(), &items, "ITEMS") || items->count != 1 ||
        !TavJSON::GetArrayByName(items->values[0], &physics, "Physics"))
        return false;
    for (size_t i = 0; i < physics->count; ++i) {
        std::string name;
        const TavJSONValue* position = nullptr;
        float p[3];
        if (TavJSON::GetStringByName(physics->values[i], &name, "Actor") && name == actor &&
            TavJSON::GetArrayByName(physics->values[i], &position, "Position") &&
            TavJSON::ValueGetFloatArray(position, p, 3)) {
            *out = QMP::Vector3(p[0], p[1], p[2]);
            return true;
        }
    }
    return false;
}

// A game saved while the finger carries the punch bag by its handle keeps
// the handle on the stand's arm, where letting go would put it: the saved
// handle sits where it sits on the arm, not where the finger has it.
TEST_F(InteractionGameTest, AGameSavedWhileThePunchBagIsHeldKeepsItsHandleOnTheArm)
{
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(bag->GetHandleRecord(), nullptr);
    const std::string handleName = bag->GetHandleRecord()->name.CStr();
    const std::string standName = bag->GetPhysics()->GetRootActorRecord()->name.CStr();
    const auto savedOffset = [&](QMP::Vector3* out) {
        QMP::Vector3 handle, stand;
        if (!SavedActorPosition(bag, handleName.c_str(), &handle) || !SavedActorPosition(bag, standName.c_str(), &stand))
            return false;
        *out = QMP::Vector3(handle.x - stand.x, handle.y - stand.y, handle.z - stand.z);
        return true;
    };
    const QMP::Vector3 handleStart = At(bag->GetHandleActor());
    const QMP::Vector3 standStart = At(bag->GetPhysics()->GetRootActor());
    const QMP::Vector3 home(handleStart.x - standStart.x, handleStart.y - standStart.y, handleStart.z - standStart.z);
    QMP::Vector3 saved;
    ASSERT_TRUE(savedOffset(&saved));
    EXPECT_LT(std::hypot(saved.x - home.x, saved.y - home.y, saved.z - home.z), 0.02f) << "saved off the arm at rest";

    platform::shell::Point at;
    ASSERT_TRUE(Pixel(At(bag->GetBagActor()), &at));
    ASSERT_GT(at.x, 0.0f) << "the bag is out of view";
    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the bag:" << Holding();
    Move(6, 4.0f, 0.0f, 30);
    Frames(game.Driver(), 5);
    ASSERT_GT(Horizontal(At(bag->GetHandleActor()), handleStart), 1.0f) << "the handle stayed on the arm";

    ASSERT_TRUE(savedOffset(&saved));
    EXPECT_LT(std::hypot(saved.x - home.x, saved.y - home.y, saved.z - home.z), 0.02f)
        << "the handle is saved off the arm, at (" << saved.x << ", " << saved.y << ", " << saved.z
        << ") from the stand for (" << home.x << ", " << home.y << ", " << home.z << ")";
    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 2);
}

using tavtest::MatMiddle;
using tavtest::PlaceOwnedTrampoline;

// The trampoline placed and tapped: the trampoline's training starts, and
// the Tumbo goes to it, climbs on and bounces: three times its hips rise
// well above a standing Tumbo's over the mat and come back down to the mat.
TEST(TrampolineTapGameTest, ATapOnAPlacedTrampolineSendsTheTumboBouncingOnIt)
{
    tavtest::CanvasGame game;
    game.Start();
    DynamicObject* placed = PlaceOwnedTrampoline(game);
    ASSERT_NE(placed, nullptr);
    const QMP::Vector3 bed = placed->GetPosition();
    // Where the screen shows it, the view dragged over to it if need be.
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *placed, 1024, 768, &at))
        << "the placed trampoline never came into view";
    const float standing = Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y;
    game.Tap(at.x, at.y);
    // It walks over, climbs on and bounces within 40 s: each bounce takes
    // the hips up into the air over the mat and back down to it.
    float highest = 0.0f;
    int bounces = 0;
    bool up = false;
    for (int i = 0; i < 1200 && bounces < 3; ++i) {
        game.Driver().Step(2);
        const QMP::Vector3 hip = Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        if (Horizontal(hip, bed) >= 0.75f)
            continue;
        highest = std::max(highest, hip.y);
        if (!up && hip.y > standing + 0.8f)
            up = true;
        else if (up && hip.y < standing + 0.4f) {
            up = false;
            ++bounces;
        }
    }
    EXPECT_GT(highest, standing + 0.8f) << "the Tumbo did not bounce on the trampoline";
    EXPECT_EQ(bounces, 3) << "the hips did not come back down to the mat";
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), 3) << "the trampoline's training did not start";
}

// The placed trampoline held by its mat and drawn to the side: it slides
// over the ground with the finger, its frame staying on the ground, and
// stops when let go.
TEST(TrampolineTapGameTest, AHeldTrampolineSlidesOverTheGroundWithTheFinger)
{
    tavtest::CanvasGame game;
    game.Start();
    DynamicObject* placed = PlaceOwnedTrampoline(game);
    ASSERT_NE(placed, nullptr);
    const QMP::Vector3 start = placed->GetPosition();
    // Held by its mat, as near the middle as the screen shows it, the view
    // dragged over to it if need be.
    const QMP::Vector3 middle(start.x, start.y + 0.2f, start.z);
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *placed, 1024, 768, &at, 1, &middle))
        << "the placed trampoline never came into view";
    // Where the mat's middle shows against the finger, which it keeps as it
    // follows.
    platform::shell::Point mat;
    ASSERT_TRUE(MatMiddle(start, &mat));
    const float held = mat.x - at.x;
    platform::shell::Point finger = at;
    game.Driver().TouchBegan(4, finger);
    game.Driver().Step(2);
    // To the left, 6 pixels a frame (a finger held still would open the
    // place mode).
    for (int i = 0; i < 40; ++i) {
        finger.x -= 6.0f;
        game.Driver().TouchMoved(4, finger);
        game.Driver().Step(2);
    }
    game.Driver().Step(20);
    const QMP::Vector3 slid = placed->GetPosition();
    EXPECT_GT(Horizontal(slid, start), 0.5f) << "the trampoline stayed where it was";
    EXPECT_NEAR(slid.y, start.y, 0.1f) << "the trampoline left the ground";
    platform::shell::Point seen;
    ASSERT_TRUE(MatMiddle(slid, &seen));
    EXPECT_NEAR(seen.x, finger.x + held, 40.0f) << "the trampoline did not follow the finger";
    game.Driver().TouchEnded(4);
    game.Driver().Step(4);
    const QMP::Vector3 released = placed->GetPosition();
    game.Driver().Step(60);
    EXPECT_LT(Horizontal(placed->GetPosition(), released), 0.3f) << "the trampoline slid on after it was let go";
}

// The returning player's other objects that a hold takes, each in view of
// the start or of a pan to the left: held just above its middle, it rises
// and slides with the finger, and let go it comes down below where the
// finger left it.
struct HeldObjectCase {
    const char* spec;
    float lift;   // m above the object's middle the finger holds
    float creep;  // m it may roll or tip as the hold takes it
    int pan = 0;  // frames of a pan to the left first (PanRight), 0 none
};

// The objects' places were measured beside the Tumbo risen from its
// press-ups (kPressUpsStart).
class HeldObjectGameTest : public InteractionGameTest, public ::testing::WithParamInterface<HeldObjectCase> {
protected:
    HeldObjectGameTest() : InteractionGameTest(tavtest::kPressUpsStart) {}
};

TEST_P(HeldObjectGameTest, AHeldObjectFollowsTheFingerAndDropsWhereItIsLetGo)
{
    const HeldObjectCase& c = GetParam();
    DynamicObject* object = DynamicObject::FindBySpecName(c.spec);
    ASSERT_NE(object, nullptr);
    if (c.pan > 0) {
        ASSERT_NO_FATAL_FAILURE(PanRight(c.pan));
    }
    const QMP::Vector3 start = object->GetPosition();
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(QMP::Vector3(start.x, start.y + c.lift, start.z), &at));
    ASSERT_GT(at.x, 0.0f);
    ASSERT_LT(at.x, static_cast<float>(kWidth));
    ASSERT_LT(at.y, static_cast<float>(kHeight));

    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the " << c.spec << ":" << Holding();
    EXPECT_LT(Horizontal(object->GetPosition(), start), c.creep) << "it moved before the finger did";

    Move(6, 3.0f, -3.0f, 20);
    Frames(game.Driver(), 15);
    const platform::shell::Point held = finger_;
    const QMP::Vector3 lifted = object->GetPosition();
    platform::shell::Point seen;
    ASSERT_TRUE(Pixel(lifted, &seen));
    EXPECT_NEAR(seen.x - at.x, held.x - at.x, 12.0f) << "it did not follow the finger across";
    EXPECT_NEAR(seen.y - at.y, held.y - at.y, 12.0f) << "it did not follow the finger up";
    EXPECT_GT(lifted.y, start.y + 0.3f);

    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 2);
    const std::vector<std::string> events = TouchEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "54,2") << "it was not let go";
    Frames(game.Driver(), 60);
    const QMP::Vector3 landed = object->GetPosition();
    EXPECT_LT(landed.y, start.y + 0.15f) << "it did not come down";
    EXPECT_LT(Horizontal(landed, lifted), 1.0f) << "it did not drop where it was let go";
    // Straight down across the view, seen from where the camera is now (let
    // go, the dummy's fight is framed again, some twelve metres back: the
    // dummy tips as it lands, some 0.64 m aside, 30 pixels of this screen).
    platform::shell::Point below;
    ASSERT_TRUE(Pixel(landed, &seen));
    ASSERT_TRUE(Pixel(lifted, &below));
    EXPECT_NEAR(seen.x, below.x, 31.0f);
}

INSTANTIATE_TEST_SUITE_P(InteractionGameTest, HeldObjectGameTest,
                         ::testing::Values(HeldObjectCase{"Log", 0.1f, 0.05f},
                                           HeldObjectCase{"Ball", 0.05f, 0.1f},
                                           // Off the start view's left edge.
                                           HeldObjectCase{"Dummy", 0.1f, 0.05f, 25}),
                         [](const ::testing::TestParamInfo<HeldObjectCase>& info) {
                             return std::string(info.param.spec);
                         });

// The courtyard's dummy held with a finger that then stays still, as a
// player holds it up to look at it. The dummy stands off the start view's
// left edge: the player pans the camera left over open ground first. Taken
// up and drawn a little (so the hold is not a placement), it stays where it
// is in the courtyard and under the finger on the screen. (The hold sends
// the Tumbo to fight the dummy and the camera to frame the fight; while the
// camera moved under the still finger the dummy rode along, about 2.6 m
// across the courtyard at up to 2.5 m/s.) The Tumbo's strikes may rock it a
// little on the finger.
TEST_F(InteractionGameTest, AHeldDummyStaysStillUnderAStillFinger)
{
    DynamicObject* dummy = DynamicObject::FindBySpecName("Dummy");
    ASSERT_NE(dummy, nullptr);
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(dummy->GetPosition(), &at));
    ASSERT_LT(at.x, 0.0f) << "the dummy is in view from the start";
    ASSERT_NO_FATAL_FAILURE(PanRight(25));

    // Held at the middle of its post.
    const auto grip = [dummy] {
        const QMP::Vector3 p = dummy->GetPosition();
        return QMP::Vector3(p.x, p.y + 0.1f, p.z);
    };
    ASSERT_TRUE(Pixel(grip(), &at));
    ASSERT_GT(at.x, 0.0f) << "the pan did not bring the dummy into view";
    ASSERT_LT(at.x, static_cast<float>(kWidth)) << "the pan did not bring the dummy into view";
    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the dummy:" << Holding();
    // Up and to the right (a finger held still at once would open the place
    // mode), then still: a second for the dummy to come up to the finger,
    // then four more.
    Move(6, 3.0f, -3.0f, 20);
    Frames(game.Driver(), 30);
    const QMP::Vector3 held = dummy->GetPosition();
    float farthest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Frames(game.Driver(), 1);
        const QMP::Vector3 now = dummy->GetPosition();
        farthest = std::max(farthest, std::hypot(now.x - held.x, now.y - held.y, now.z - held.z));
    }
    EXPECT_LT(farthest, 0.2f) << "m: the dummy moved under the still finger";
    platform::shell::Point seen;
    ASSERT_TRUE(Pixel(grip(), &seen));
    EXPECT_NEAR(seen.x, finger_.x, 8.0f) << "the dummy is not under the finger";
    EXPECT_NEAR(seen.y, finger_.y, 8.0f) << "the dummy is not under the finger";
}

// The courtyard's punch bag held and carried part of the way towards the
// Tumbo, inside the ring the training draws around it: the Tumbo comes over
// in its fighting stance and punches the bag the finger holds, the bag
// swinging away from each blow, and the training counts every blow; the
// training stays on, and the Tumbo at it, the whole time the finger holds
// the bag.
// The bag's ring was measured beside the Tumbo risen from its press-ups
// (kPressUpsStart).
class BesideThePressUpsGameTest : public InteractionGameTest {
protected:
    BesideThePressUpsGameTest() : InteractionGameTest(tavtest::kPressUpsStart) {}
};

TEST_F(BesideThePressUpsGameTest, APunchBagHeldInItsRingIsPunchedByTheTumbo)
{
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    const QMP::Vector3 bagStart = At(bag->GetBagActor());
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(bagStart, &at));
    ASSERT_GT(at.x, 0.0f) << "the bag is out of view";
    const float apart = Horizontal(Player()->GetRootPosition(), bagStart);
    ASSERT_GT(apart, 4.0f);
    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the bag:" << Holding();

    // Two metres towards the Tumbo, over a second.
    const QMP::Vector3 handle = At(bag->GetHandleActor());
    platform::shell::Point to;
    ASSERT_TRUE(Pixel(QMP::Vector3(handle.x + 2.0f, handle.y, 0.3f), &to));
    Move(6, (to.x - at.x) / 30.0f, (to.y - at.y) / 30.0f, 30);
    Frames(game.Driver(), 10);
    EXPECT_GT(At(bag->GetBagActor()).x - bagStart.x, 1.2f) << "the bag did not follow the finger";

    // Held still: the Tumbo walks over and strikes. A strike is the fist,
    // foot or head meeting the bag: the nearest of the Tumbo's hands, feet
    // and head to the bag's box at the frame the training counts it.
    const Tumbo* tumbo = Player();
    const int32_t trackers[] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, Tumbo::kTrackerHeadTop};
    size_t strikes = 0;
    int offFrames = 0;
    float closest = 1e9f;
    float nearestStrike = 0.0f;
    // How far the bag swings out from under the handle away from the
    // Tumbo after a blow: the most, over the two thirds of a second after
    // each strike. The swing is taken along the line from the Tumbo to the
    // handle at the strike, so a bag still swinging back towards the Tumbo
    // when the blow lands counts from the far side of the handle only, and a
    // bag knocked back towards the Tumbo does not count. A blow's swing
    // peaks a quarter of the bag's swing after it, near half a second on.
    float largestSwing = 0.0f;
    float awayX = 0.0f;
    float awayZ = 0.0f;
    int sinceStrike = 1000;
    for (int frame = 0; frame < 15 * 30 && strikes < 3; ++frame) {
        Frames(game.Driver(), 1);
        offFrames += MinigameManager::GetActiveMinigameType() == 1 &&
                             GameTumboWiring::Routines().GetCurrentRoutineKind() == RoutineKind::kPunchBag
                         ? 0
                         : 1;
        const QMP::Vector3 body = At(bag->GetBagActor());
        closest = std::min(closest, Horizontal(tumbo->GetRootPosition(), body));
        const size_t now = EventCount("21,0");
        if (now > strikes) {
            const platform::physics::Bounds box = bag->GetBagActor()->worldBounds();
            const auto outside = [](float v, float low, float high) {
                return std::max({low - v, v - high, 0.0f});
            };
            float nearest = 1e9f;
            for (int32_t tracker : trackers) {
                const QMP::Vector3 p = tumbo->GetJointTracker(tracker).GetPosition();
                nearest = std::min(nearest, std::hypot(outside(p.x, box.minimum.x, box.maximum.x),
                                                       outside(p.y, box.minimum.y, box.maximum.y),
                                                       outside(p.z, box.minimum.z, box.maximum.z)));
            }
            nearestStrike = std::max(nearestStrike, nearest);
            strikes = now;
            sinceStrike = 0;
            const QMP::Vector3 hung = At(bag->GetHandleActor());
            const QMP::Vector3 root = tumbo->GetRootPosition();
            const float across = std::max(Horizontal(hung, root), 1e-3f);
            awayX = (hung.x - root.x) / across;
            awayZ = (hung.z - root.z) / across;
        }
        if (sinceStrike++ < 20) {
            const QMP::Vector3 hung = At(bag->GetHandleActor());
            largestSwing = std::max(largestSwing, (body.x - hung.x) * awayX + (body.z - hung.z) * awayZ);
        }
    }
    EXPECT_LT(closest, 1.2f) << "the Tumbo did not come to the bag";
    ASSERT_GE(strikes, 3u) << "the Tumbo did not punch the bag";
    EXPECT_EQ(offFrames, 0) << "the training stopped while the finger held the bag";
    EXPECT_LT(nearestStrike, 0.2f) << "a strike counted with no part of the Tumbo at the bag";
    EXPECT_GT(largestSwing, 0.15f) << "m: the blows did not swing the bag away";
    const Minigame* training = MinigameManager::GetActiveMinigame();
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetSessionMoves(), strikes) << "the training did not count every blow";
    // Each blow is the training success the quests count ("Punch practice"),
    // and uses up one of the bag's training moves, which their progress
    // reads.
    EXPECT_EQ(EventCount("11,1"), strikes);
    const ObjectUsage* progress = MinigameManager::GetActiveTrainingProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(progress->GetUsageMax() - progress->GetUsageValue(), static_cast<float>(strikes))
        << "not one use of the bag's training a blow";

    // Let go: the Tumbo stops training on it.
    game.Driver().TouchEnded(6);
    Frames(game.Driver(), 90);
    EXPECT_NE(GameTumboWiring::Routines().GetCurrentRoutineKind(), RoutineKind::kPunchBag);
}

// The punch bag carried out of the ring the training draws where it hung,
// to beside the Tumbo: the ring turns from white to its warning colour and
// the Tumbo makes its way to the ring to wait for the bag there, punching
// nothing.
TEST_F(InteractionGameTest, APunchBagCarriedOutOfItsRingSendsTheTumboToTheRing)
{
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    ASSERT_NE(bag, nullptr);
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(At(bag->GetBagActor()), &at));
    finger_ = at;
    game.Driver().TouchBegan(6, at);
    Frames(game.Driver(), 14);
    ASSERT_EQ(EventCount("52,3"), 1u) << "the hold did not take the bag:" << Holding();
    const MinigameZone& ring = Minigame::GetSharedZone();
    // A little way across the view (a still finger would take the bag to be
    // placed), then held there a second.
    Move(6, 4.0f, 0.0f, 5);
    Frames(game.Driver(), 30);
    ASSERT_EQ(MinigameManager::GetActiveMinigameType(), 1);
    EXPECT_GT(ring.GetColour()[1], 0.9f) << "the ring is not white round the bag";

    // Half a metre beside the Tumbo's hips, over 40 frames.
    const QMP::Vector3 hips = Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    platform::shell::Point to;
    ASSERT_TRUE(Pixel(QMP::Vector3(hips.x - 0.5f, hips.y, hips.z), &to));
    Move(6, (to.x - finger_.x) / 40.0f, (to.y - finger_.y) / 40.0f, 40);
    const auto toRing = [&ring] {
        const QMP::Vector3 root = Player()->GetRootPosition();
        return std::hypot(root.x - ring.GetCentre()[0], root.z - ring.GetCentre()[2]);
    };
    const float before = toRing();
    EXPECT_GT(Horizontal(At(bag->GetBagActor()), QMP::Vector3(ring.GetCentre()[0], 0.0f, ring.GetCentre()[2])),
              ring.GetRadius())
        << "the bag is still in the ring";
    Frames(game.Driver(), 12 * 30);
    EXPECT_LT(ring.GetColour()[1], 0.5f) << "the ring did not warn that the bag is out of it";
    EXPECT_GT(ring.GetColour()[0], 0.8f) << "the ring did not warn that the bag is out of it";
    EXPECT_LT(toRing(), before - 0.75f) << "the Tumbo did not go to the ring";
    EXPECT_EQ(EventCount("21,0"), 0u) << "a strike counted with the bag out of the ring";
    EXPECT_EQ(GameTumboWiring::Routines().GetCurrentRoutineKind(), RoutineKind::kPunchBag);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), 1);
}

