// A new player's first minutes in the whole program: an empty data folder,
// the program's own start, and one finger playing the touch script
// scripts/first_run.txt, the same file the program plays with --touch-script
// (and the window run, scripts/window_first_run.sh, plays with real mouse
// events). Between the script's touches the test reads what the player sees:
// the mentor's words, the HUD's buttons, the Tumbo on the floor in front of
// the camera, the Quests screen's tasks, the first term's rest. A second
// test runs the program itself twice with the same seed and script and
// compares the screenshots.

#include "CanvasGame.h"
#include "HeadlessGame.h"
#include "TumboBody.h"

#include "AnimationStateFlag.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "GameWorld.h"
#include "Interactions/InteractionCamera.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Quests/QuestManager.h"
#include "GameTumboWiring.h"
#include "Routines/PlayerRoutines.h"
#include "Tutorial/TutorialManager.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSecond = 60;

const char* const kIntro = "Welcome to the dojo! This is Tumbo, your new training buddy.";
const char* const kMentor1 = "Tap Tumbo to poke him. Hold him to lift him up, then flick to throw!";
const char* const kMentor2 = "Tumbo loves a kind hand too: stroke his head with your finger.";
const char* const kOpenQuests = "Well done! Open the Quests screen to see what to do next.";
const char* const kCameraPan = "Drag your finger across the courtyard to look around.";
const char* const kWalk = "Tap the ground and Tumbo runs there.";
const char* const kBuyCoconut = "Tumbo has earned a treat: buy him a coconut in the Shop.";
const char* const kGiveCoconut = "Now give it to him: put the coconut down in the courtyard.";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Script() { return ReadFile(std::filesystem::path(TUMBO_TEST_SCRIPTS) / "first_run.txt"); }

// The script's lines, each finger's touch found by its number: the test
// reads its moments from the script, so a touch moved to a later frame
// moves what the test checks after it.
class ScriptTouches {
public:
    struct Line {
        std::string text;
        // An event line "FRAME FINGER X Y KIND"; a comment or a key otherwise.
        bool touch = false;
        uint64_t frame = 0;
        int finger = -1;
        int x = 0;
        int y = 0;
        std::string kind;
    };
    explicit ScriptTouches(const std::string& script)
    {
        std::istringstream lines(script);
        for (std::string text; std::getline(lines, text);) {
            Line line;
            line.text = text;
            std::istringstream fields(text);
            std::string finger;
            if (text.rfind("#", 0) != 0 && fields >> line.frame >> finger && finger != "key" &&
                std::istringstream(finger) >> line.finger && fields >> line.x >> line.y >> line.kind)
                line.touch = true;
            m_lines.push_back(std::move(line));
        }
    }
    // The finger's first down line; the test fails on a finger the script
    // does not have.
    const Line& Down(int finger) const
    {
        for (const Line& line : m_lines)
            if (line.touch && line.finger == finger && line.kind == "down")
                return line;
        ADD_FAILURE() << "the script has no finger " << finger;
        static const Line none;
        return none;
    }
    uint64_t At(int finger) const { return Down(finger).frame; }
    std::vector<Line>& Lines() { return m_lines; }
    // The index of the finger's first line.
    size_t First(int finger) const
    {
        for (size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].touch && m_lines[i].finger == finger)
                return i;
        return m_lines.size();
    }
    // The script as text, its event lines written from their fields; only
    // lines before `end` (all by default).
    std::string Text(size_t end = SIZE_MAX) const
    {
        std::string text;
        for (size_t i = 0; i < m_lines.size() && i < end; ++i) {
            const Line& line = m_lines[i];
            text += line.touch ? std::to_string(line.frame) + " " + std::to_string(line.finger) + " " +
                                     std::to_string(line.x) + " " + std::to_string(line.y) + " " + line.kind
                               : line.text;
            text += "\n";
        }
        return text;
    }

private:
    std::vector<Line> m_lines;
};

Tumbo* Player() { return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter()); }

Vector4 MainCameraPosition()
{
    const Camera* camera = CameraManager::GetRegistry().mainCamera;
    return camera ? Vector4(camera->position.x, camera->position.y, camera->position.z, 1.0f) : Vector4(0, 0, 0, 1);
}

int32_t Owned(const char* item)
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile && profile->inventory ? profile->inventory->GetItemCount(TavStringT(item), false) : -1;
}

class FirstRun : public tavtest::CanvasGame {
public:
    explicit FirstRun(const std::string& script)
        : CanvasGame({.pixelWidth = kWidth, .pixelHeight = kHeight, .touchScript = script.c_str(), .firstRun = true, .seed = 1})
    {
    }
    bool StepUntil(const std::function<bool()>& condition, int refreshes)
    {
        for (int i = 0; i < refreshes && !condition(); ++i)
            Driver().Step(1);
        return condition();
    }
    // The mentor's words while the pop-up shows them ("" otherwise).
    std::string PopupWords()
    {
        if (!Has("_root.quests") || !Visible("_root.quests") || !Visible("_root.quests.intro"))
            return "";
        return Text("_root.quests.intro.body.text");
    }
    // Where the main camera shows a world point, in screen pixels; false
    // when it is off the screen.
    bool OnScreen(const QMP::Vector3& p, float* x, float* y)
    {
        Vector4 pixels;
        if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera, Vector4(p.x, p.y, p.z, 1.0f),
                                                  kWidth, kHeight, &pixels))
            return false;
        *x = pixels.x;
        *y = pixels.y;
        return pixels.x > 0.0f && pixels.x < kWidth && pixels.y > 0.0f && pixels.y < kHeight;
    }
    // Steps the display until the script has played its frame `frame`.
    void StepToFrame(uint64_t frame)
    {
        while (Game().Script()->Frame() < frame)
            Driver().Step(1);
    }
};

// The whole script, read between its touches: the mentor speaks and each OK
// brings the next words; the Tumbo comes in on the floor in front of the
// camera where the finger reaches it; once it has waited the Quests button
// shows and opens the first term's tasks; the Tumbo held by its chest goes
// up off the ground and comes down somewhere else; after the poke, the
// throw and the stroke the Quests screen shows the three tasks done and the
// balances the walk-through kept hidden show; collecting pays the coins; the
// term's award brings the mentor's next words and the second term: the drag,
// the punch bag practice finished by the mentor's help for gems, three
// pokes in a row; after its "Finish term" the mentor teaches the rest, a
// step at a time: a finger drawn across the wall turns the camera, walking
// to a tapped spot is told, the Shop button shows and sells the coconut for
// 10 coins, "Place" puts it down; a tap on the hand the Tumbo then raises gives
// the high five, which ends the walk-through, and the saved profile lists it
// complete.
TEST(FirstRunGameTest, ANewPlayerFollowsTheMentorAndDoesTheFirstTasks)
{
    const std::string script = Script();
    ASSERT_FALSE(script.empty());
    const ScriptTouches touches(script);
    FirstRun game(script);
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(game.Game().Script(), nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return game.PopupWords() == kIntro; }, 50)) << game.PopupWords();
    EXPECT_EQ(game.Words("_root.quests.intro.head.text"), "The mentor");
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    // What the walk-through has not taught yet stays out of sight.
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    ASSERT_TRUE(game.Has("_root.currency"));
    EXPECT_FALSE(game.Visible("_root.currency"));

    // Each OK brings the next words.
    game.StepToFrame(touches.At(1) + 30);
    EXPECT_EQ(game.PopupWords(), kMentor1);
    game.StepToFrame(touches.At(2) + 30);
    EXPECT_EQ(game.PopupWords(), kMentor2);
    game.StepToFrame(touches.At(3) + 30);
    EXPECT_EQ(game.PopupWords(), "");

    // After ten seconds without a touch the quests begin.
    game.StepToFrame(touches.At(4) - 10);
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));

    // The Quests button opens the term's tasks, none done.
    game.StepToFrame(touches.At(4) + 60);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Getting to know Tumbo");
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "0/1");
    game.StepToFrame(touches.At(5) + 40);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));

    // The Tumbo stands on the courtyard's floor in front of the camera, its
    // chest where the first poke lands.
    game.StepToFrame(touches.At(6) - 1);
    const QMP::Vector3 chest = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(game.OnScreen(chest, &x, &y));
    EXPECT_NEAR(x, touches.Down(6).x, 8.0f);
    EXPECT_NEAR(y, touches.Down(6).y, 8.0f);
    EXPECT_GT(chest.y, 0.3f);
    EXPECT_LT(chest.y, 1.2f);

    // Held by the chest, lifted and flicked up: the body leaves the ground,
    // then comes down on it away from where it stood.
    game.StepToFrame(touches.At(7) - 10);
    const QMP::Vector3 stood = Player()->GetRootPosition();
    float highest = 0.0f;
    while (game.Game().Script()->Frame() < touches.At(7) + 140) {
        game.Driver().Step(1);
        highest = std::max(highest, Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y);
    }
    EXPECT_GT(highest, 1.0f);
    game.StepToFrame(touches.At(7) + 400);
    const QMP::Vector3 landed = Player()->GetRootPosition();
    EXPECT_LT(Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.8f);
    const float dx = landed.x - stood.x;
    const float dz = landed.z - stood.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 1.0f) << "from (" << stood.x << ", " << stood.z << ") to (" << landed.x
                                                  << ", " << landed.z << ")";

    // The Quests button again: the poke, the throw and the
    // stroke done, each waiting to be collected; the experience bar and the
    // coins the rewards go to show.
    game.StepToFrame(touches.At(9) + 60);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    for (const char* task : {"task0", "task1", "task2"}) {
        EXPECT_EQ(game.Text(std::string("_root.quests.panel.") + task + ".progress.text"), "1/1") << task;
        EXPECT_TRUE(game.Visible(std::string("_root.quests.panel.") + task + ".btn_collect")) << task;
    }
    EXPECT_TRUE(game.Visible("_root.currency"));

    // Each task's Collect pays its coins: 5, 10 and 10.
    const int coins = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    game.StepToFrame(touches.At(12) + 50);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(coins + 25));

    // "Finish term" starts the term's pause; its award a minute later
    // brings the mentor back, and the Quests button shows the second term.
    game.StepToFrame(touches.At(13) - 10);
    EXPECT_TRUE(game.Visible("_root.quests.panel"));
    game.StepToFrame(touches.At(15) - 10);
    EXPECT_EQ(game.PopupWords(), kOpenQuests);
    game.StepToFrame(touches.At(14) + 60);
    EXPECT_EQ(game.PopupWords(), "");
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Moving on");
    EXPECT_EQ(game.Text("_root.quests.panel.task1.progress.text"), "0/100");

    // Closed, the Tumbo held and dragged along the ground; the Quests
    // screen again shows the drag done
    // and waiting to be collected, the punch bag practice running (its help
    // offered) and the pokes, which start after it, not yet offered help.
    game.StepToFrame(touches.At(18) + 40);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "1/1");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task0.btn_collect"));
    EXPECT_TRUE(game.Visible("_root.quests.panel.task1.btn_help"));
    EXPECT_FALSE(game.Visible("_root.quests.panel.task2.btn_help"));
    const int termCoins = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    const int gems = std::atoi(game.Text("_root.currency.bar.gems.text").c_str());
    // The drag's Collect pays 15 coins.
    game.StepToFrame(touches.At(19) + 40);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 15));
    // The practice's help costs three gems and shows the task
    // done at once, its Collect in place of the help.
    game.StepToFrame(touches.At(20) + 40);
    EXPECT_EQ(game.Text("_root.currency.bar.gems.text"), std::to_string(gems - 3));
    EXPECT_EQ(game.Text("_root.quests.panel.task1.progress.text"), "100/100");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task1.btn_collect"));
    EXPECT_FALSE(game.Visible("_root.quests.panel.task1.btn_help"));
    // Its Collect pays 20 coins; the close shuts the screen.
    game.StepToFrame(touches.At(21) + 40);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 35));
    game.StepToFrame(touches.At(22) + 40);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));

    // Three pokes on its chest, each where the chest shows as the finger
    // comes down: each shows on the body. A poke while a touch reaction is
    // due plays the chest's reaction, a hand coming to the lower front of the
    // chest while the chest stays where it stood; the others push the body
    // away from where it stood.
    int reacted = 0;
    for (const int finger : {23, 24, 25}) {
        const ScriptTouches::Line& poke = touches.Down(finger);
        game.StepToFrame(poke.frame - 1);
        const QMP::Vector3 before = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        ASSERT_TRUE(game.OnScreen(before, &x, &y)) << "poke at frame " << poke.frame;
        EXPECT_NEAR(x, poke.x, 4.0f) << "poke at frame " << poke.frame;
        EXPECT_NEAR(y, poke.y, 4.0f) << "poke at frame " << poke.frame;
        float moved = 0.0f;
        float handToChest = 1.0e9f;
        while (game.Game().Script()->Frame() < poke.frame + 40) {
            game.Driver().Step(1);
            const QMP::Vector3 now = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
            moved = std::max(moved, (now - before).magnitude());
            handToChest = std::min(handToChest, tavtest::HandToChestFront(*Player()));
        }
        std::printf("poke at frame %llu: the chest moved %.3f m, a hand came %.3f m from its front\n",
                    static_cast<unsigned long long>(poke.frame),
                    double(moved), double(handToChest));
        const bool reaction = handToChest < 0.15f && moved < 0.04f;
        reacted += reaction ? 1 : 0;
        EXPECT_TRUE(reaction || moved > 0.05f) << "poke at frame " << poke.frame << " shows nowhere on the body";
    }
    EXPECT_GE(reacted, 1) << "no poke played the chest's reaction";
    // The Quests screen: the three pokes in a row done; their Collect pays
    // 10 coins and offers "Finish term".
    game.StepToFrame(touches.At(26) + 40);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.task2.progress.text"), "1/1");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task2.btn_collect"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    game.StepToFrame(touches.At(27) + 40);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 45));
    EXPECT_TRUE(game.Visible("_root.quests.panel.btn_term"));

    // "Finish term" ends the second term: the Quests screen opens on the
    // next term; its close leaves the player in
    // the courtyard, the Shop button still hidden.
    game.StepToFrame(touches.At(29) - 20);
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Growing up");
    game.StepToFrame(touches.At(29) + 40);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));

    // The camera: the mentor's words, their OK, then a finger drawn across
    // the wall turns the view.
    game.StepToFrame(touches.At(30) - 10);
    EXPECT_EQ(game.PopupWords(), kCameraPan);
    const Vector4 view = MainCameraPosition();
    game.StepToFrame(touches.At(31) + 140);
    const Vector4 panned = MainCameraPosition();
    EXPECT_GT(std::fabs(panned.x - view.x) + std::fabs(panned.z - view.z), 0.2f)
        << "from (" << view.x << ", " << view.z << ") to (" << panned.x << ", " << panned.z << ")";

    // Walking: the mentor's words, their OK, then the script's tap on open
    // ground.
    game.StepToFrame(touches.At(32) - 10);
    EXPECT_EQ(game.PopupWords(), kWalk);

    // The coconut: the words, their OK; the Shop button shows and opens
    // the shop, the "Fun" tab lists the coconut for 10 coins, and its price
    // pays them and opens the place panel.
    game.StepToFrame(touches.At(34) - 10);
    EXPECT_EQ(game.PopupWords(), kBuyCoconut);
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_shop"));
    const int beforeCoconut = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    // The three the mentor dropped by the Tumbo's feet when walking began.
    const int32_t coconuts = DynamicObject::CountBySpecName("Coconut");
    game.StepToFrame(touches.At(37) + 30);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "10 coins");
    game.StepToFrame(touches.At(38) + 40);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(beforeCoconut - 10));
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    // Giving it: the words, their OK, then "Place" puts it down in the courtyard: one coconut more stands there and none
    // is left to give.
    game.StepToFrame(touches.At(39) - 10);
    EXPECT_EQ(game.PopupWords(), kGiveCoconut);
    game.StepToFrame(touches.At(40) + 40);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(DynamicObject::CountBySpecName("Coconut"), coconuts + 1);
    EXPECT_EQ(Owned("coconut"), 0);

    // The high five: the Tumbo walks up before the camera and holds up its
    // left hand, and the tap on it gives the high five, which ends the
    // walk-through: the HUD shows in full.
    game.StepToFrame(touches.At(41) - 5);
    EXPECT_GT(tavtest::HandAboveShoulder(*Player(), 0), 0.05f);
    EXPECT_TRUE(TutorialManager::IsRunning());
    ASSERT_TRUE(game.StepUntil([] { return !TutorialManager::IsRunning(); }, 600));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_shop"));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    // The profile saved as it ended says so: the walk-through never runs
    // again.
    const std::filesystem::path profile = game.Folder() / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile";
    EXPECT_NE(ReadFile(profile).find("\"tutorial\":{\"complete\":[\"OnBoarding1\"]"), std::string::npos)
        << ReadFile(profile);
    // The features whose buttons it showed are open in it.
    for (const char* feature : {"\"Shop\":{\"IsLocked\":false}", "\"Quests\":{\"IsLocked\":false}"})
        EXPECT_NE(ReadFile(profile).find(feature), std::string::npos) << feature;
}

// Re-aiming the script's touches on the Tumbo after a change to how it
// moves, stands or is framed. For each touch meant for the Tumbo (the table
// below), in the script's order: plays the script up to that touch as
// aimed so far, waits from the touch's frame until the Tumbo is ready for
// it (idle, following its animation and still, for the touches that need
// it), moves the touch and everything after it later by the frames waited,
// and moves the touch's lines onto where its part shows on the screen. Each
// touch is aimed in a run of its own that plays the touches before it as
// aimed, so what one touch changes (a poke that knocks the Tumbo down) is
// seen by the next. Prints what it did and writes the script to
// TUMBO_AIM_OUT if set (the script itself may be named), in one command:
//   TUMBO_AIM_OUT=$PWD/App/tests/scripts/first_run.txt
//   TumboFirstRunGameTests --gtest_also_run_disabled_tests --gtest_filter='*Aim*'
// TUMBO_AIM_TRACE=FIRST:LAST also prints the chest every ten frames between
// two frames of the runs; TUMBO_AIM_FINGERS picks the touches to aim.
TEST(FirstRunGameTest, DISABLED_AimReaimsTheTouchesOnTheTumbo)
{
    // The chest; the top of the head (a stroke); the left hand the high
    // five raises.
    enum class Target { kChest, kHead, kRaisedHand };
    struct Aim {
        int finger;
        Target target;
        // Whether the touch waits for a still Tumbo ready for it (idle and
        // standing, or for the high five its hand up), and for at most how
        // many frames.
        bool ready;
        uint64_t longest;
        // The finger this one must come soon after (-1: none) and how soon:
        // the three pokes in a row count only five seconds apart at most.
        int after = -1;
        uint64_t within = 0;
    };
    const Aim aims[] = {
        {6, Target::kChest, true, 1800},           // the first poke
        {7, Target::kChest, true, 1800},           // the hold and flick
        {8, Target::kHead, true, 1800},            // the stroke
        {17, Target::kChest, true, 1800},          // the drag
        {23, Target::kChest, true, 1800},          // the first of three pokes in a row
        // The second and third while it still reels from the first, where
        // the chest shows at their frames: the first poke may throw it down
        // and away, and it stands still again only after the five seconds.
        {24, Target::kChest, false, 0},
        {25, Target::kChest, false, 0},
        {41, Target::kRaisedHand, true, 2400},     // the high five
    };
    // TUMBO_AIM_FINGERS="24 25" aims only those (the script's earlier touches
    // as they are).
    std::vector<int> only;
    if (const char* fingers = std::getenv("TUMBO_AIM_FINGERS")) {
        std::istringstream list(fingers);
        for (int finger = 0; list >> finger;)
            only.push_back(finger);
    }
    uint64_t traceFirst = 1;
    uint64_t traceLast = 0;
    if (const char* trace = std::getenv("TUMBO_AIM_TRACE"))
        std::sscanf(trace, "%lu:%lu", &traceFirst, &traceLast);
    auto part = [](Target target) {
        switch (target) {
        case Target::kHead:
            return tavtest::LimbEnd(*Player(), 2);
        case Target::kRaisedHand:
            return Player()->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition();
        case Target::kChest:
            break;
        }
        return Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    };
    auto idle = [] {
        return Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) &&
               Player()->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION);
    };
    ScriptTouches touches(Script());
    for (const Aim& aim : aims) {
        if (!only.empty() && std::find(only.begin(), only.end(), aim.finger) == only.end())
            continue;
        const size_t first = touches.First(aim.finger);
        ASSERT_LT(first, touches.Lines().size()) << "finger " << aim.finger;
        const ScriptTouches::Line down = touches.Down(aim.finger);
        uint64_t longest = aim.longest;
        if (aim.after >= 0) {
            const uint64_t latest = touches.At(aim.after) + aim.within;
            longest = std::min(longest, latest > down.frame ? latest - down.frame : 0);
        }
        FirstRun game(touches.Text(first));
        game.Start();
        ASSERT_NE(Player(), nullptr);
        // The part's place over the last eleven frames, to tell a still
        // Tumbo (a few millimetres in ten frames) from a moving one.
        std::vector<QMP::Vector3> recent;
        auto step = [&] {
            game.Driver().Step(1);
            recent.push_back(part(aim.target));
            if (recent.size() > 11)
                recent.erase(recent.begin());
            const uint64_t now = game.Game().Script()->Frame();
            if (now >= traceFirst && now <= traceLast && now % 10 == 0 && recent.size() > 10) {
                float cx = -1.0f;
                float cy = -1.0f;
                game.OnScreen(recent.back(), &cx, &cy);
                const QMP::Vector3 d = recent.back() - recent.front();
                std::cout << "  frame " << now << ": part at (" << cx << ", " << cy << ") height " << recent.back().y
                          << " m, moved " << 1000.0f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)
                          << " mm in 10 frames" << (idle() ? ", idle" : "") << ", routine "
                          << GameTumboWiring::Routines().GetCurrentRoutineKind() << "\n";
            }
        };
        while (game.Game().Script()->Frame() + 1 < down.frame)
            step();
        float x = -1.0f;
        float y = -1.0f;
        float moved = 0.0f;
        uint64_t waited = 0;
        bool ready = false;
        // A touch that waits for a ready Tumbo waits for one that stays ready
        // until its finger is up and a little after: one that starts a step
        // back onto its spot as the finger comes down meets the tap
        // mid-step. The run is seeded, so the frames before are played again
        // the same with the touch moved to the run's first frame.
        constexpr uint64_t kStaysReady = 9;
        uint64_t readyRun = 0;
        float runX = -1.0f;
        float runY = -1.0f;
        float runMoved = 0.0f;
        for (;;) {
            const QMP::Vector3 d = recent.back() - recent.front();
            moved = 1000.0f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            bool seen = game.OnScreen(recent.back(), &x, &y);
            // The head's part sits low in it, by the neck: a stroke's finger
            // goes halfway up to the top of the head.
            float topX = -1.0f;
            float topY = -1.0f;
            if (aim.target == Target::kHead && seen && game.OnScreen(Player()->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), &topX, &topY)) {
                x = 0.5f * (x + topX);
                y = 0.5f * (y + topY);
            }
            // Standing: a Tumbo lying idle on the ground is no Tumbo to aim at.
            const bool standing = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y > 0.45f;
            const bool waiting = aim.target == Target::kRaisedHand ? tavtest::HandAboveShoulder(*Player(), 0) > 0.05f
                                                                   : idle() && standing;
            ready = seen && (!aim.ready || (waiting && moved < 5.0f));
            if (ready && aim.ready) {
                if (readyRun++ == 0) {
                    runX = x;
                    runY = y;
                    runMoved = moved;
                }
                ready = readyRun >= kStaysReady;
                if (ready) {
                    x = runX;
                    y = runY;
                    moved = runMoved;
                    waited -= kStaysReady - 1;
                }
            } else {
                readyRun = 0;
            }
            if (ready || waited >= longest)
                break;
            step();
            ++waited;
        }
        InteractionCamera::TouchedLimb limb;
        const bool touched = tavtest::GameCamera().GetTouchedLimb(std::round(x), std::round(y), &limb);
        const int dx = static_cast<int>(std::lround(x)) - down.x;
        const int dy = static_cast<int>(std::lround(y)) - down.y;
        for (size_t i = first; i < touches.Lines().size(); ++i) {
            ScriptTouches::Line& line = touches.Lines()[i];
            if (!line.touch)
                continue;
            line.frame += waited;
            if (line.finger == aim.finger) {
                line.x += dx;
                line.y += dy;
            }
        }
        const char* const targets[] = {"chest", "head", "raised hand"};
        std::cout << "finger " << aim.finger << " (" << targets[static_cast<int>(aim.target)] << "): from frame "
                  << down.frame
                  << " at (" << down.x << ", " << down.y << ") to frame " << down.frame + waited << " at ("
                  << down.x + dx << ", " << down.y + dy << "), the part moving " << moved << " mm in 10 frames"
                  << (idle() ? ", idle" : ", not idle") << ", the finger on limb "
                  << (touched ? std::to_string(limb.limbIndex) : std::string("none"))
                  << (ready ? "" : "; NOT READY within the wait") << "\n";
    }
    if (const char* out = std::getenv("TUMBO_AIM_OUT")) {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << touches.Text();
        ASSERT_TRUE(file.good()) << out;
    }
}

// The first run up to its "Finish term": the first term's minute of rest
// comes up on its own screen with the time left, its speaker by name and the
// skip's price beside the gem; its OK only closes the screen, the rest runs
// on. The screen is the whole one scaled to the run's 320 x 240.
TEST(FirstRunGameTest, TheFirstTermsRestShowsItsTimeAndItsOkOnlyClosesIt)
{
    ScriptTouches touches(Script());
    const uint64_t finish = touches.At(13);
    // Nothing after the term's finish: the rest is left to run.
    std::vector<ScriptTouches::Line>& lines = touches.Lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [finish](const ScriptTouches::Line& line) { return line.touch && line.frame > finish + 4; }),
                lines.end());
    const std::string script = touches.Text();
    FirstRun game(script);
    game.Start();
    ASSERT_NE(Player(), nullptr);
    game.StepToFrame(finish + 4);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_questPause"));
    game.Driver().Step(8);
    const std::string time = game.Text("_root.scr_questPause.time.text");
    EXPECT_TRUE(time == "1:00" || time.rfind("0:5", 0) == 0) << time;
    EXPECT_EQ(game.Pixel(74, 94), 0xB09060u);  // its frame
    EXPECT_EQ(game.Words("_root.scr_questPause.giver.text"), "The mentor");
    const std::string price = game.Text("_root.scr_questPause.btn_skip.label.text");
    EXPECT_TRUE(!price.empty() && price.find_first_not_of("0123456789") == std::string::npos) << price;
    EXPECT_TRUE(game.Visible("_root.scr_questPause.btn_skip.gem"));
    const float rest = QuestManager::GetRemainingPauseTime();
    EXPECT_GT(rest, 45.0f);
    EXPECT_LE(rest, 60.0f);
    game.StepUntilInputOpen();
    game.Tap(642.0f * kWidth / 1024.0f, 510.0f * kHeight / 768.0f);  // OK
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_questPause"));
    EXPECT_GT(QuestManager::GetRemainingPauseTime(), 30.0f);  // OK only closes
}

// The first run's three pokes in a row, the whole script played a few
// frames earlier or later (as a player's taps never land on the same
// frame): a poke may knock the Tumbo down or find it lying or getting up.
// Each pushes the part it touched; the Tumbo is never flung: from the first
// of the pokes until six seconds after the last its hips stay between the
// floor and a metre over it, and it then stands on the floor. The table it
// prints gives each shift's lowest and highest hips.
// The get-up's lift once asked for spins faster than the physics lets a
// part keep; slowed only after the solve, they left behind the velocity that
// had balanced them, and the body went faster each step: shifted by -3 the
// hips rose to 2.1 m and went under the floor, by +15 to 73 m.
TEST(FirstRunGameTest, ThePokesAtNearbyFramesNeverFlingTheTumbo)
{
    constexpr int kShifts[] = {-3, 15};
    std::string table;
    for (const int shift : kShifts) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        ScriptTouches touches(Script());
        for (ScriptTouches::Line& line : touches.Lines())
            if (line.touch)
                line.frame = uint64_t(int64_t(line.frame) + shift);
        const std::string script = touches.Text();
        FirstRun game(script);
        game.Start();
        ASSERT_NE(Player(), nullptr);
        game.StepToFrame(touches.At(23));
        const float floor = Player()->GetRootPosition().y;
        float lowest = 1.0e9f;
        float highest = -1.0e9f;
        while (game.Game().Script()->Frame() < touches.At(25) + 6 * kSecond) {
            game.Driver().Step(1);
            const float hips = Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y - floor;
            lowest = std::min(lowest, hips);
            highest = std::max(highest, hips);
        }
        EXPECT_GT(lowest, 0.0f) << "the hips went under the floor";
        EXPECT_LT(highest, 1.0f) << "the Tumbo was flung";
        const float standing = Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y - floor;
        EXPECT_GT(standing, 0.32f) << "the Tumbo does not stand again";
        char line[160];
        std::snprintf(line, sizeof line, "shifted by %+d: hips between %.2f and %.2f m, then %.2f m\n", shift,
                      double(lowest), double(highest), double(standing));
        table += line;
    }
    std::printf("%s", table.c_str());
}

// Where the Tumbo's hip is at each of `frames` of the seeded first run, the
// display waiting `pause` between refreshes: a slow machine's run.
// `saved` gets the profile as saved by the last of them.
std::vector<QMP::Vector3> HipAlongTheFirstRun(const std::vector<uint64_t>& frames, std::chrono::milliseconds pause,
                                              std::string* saved)
{
    std::vector<QMP::Vector3> hips;
    FirstRun game(Script());
    game.Start();
    if (!Player())
        return hips;
    for (const uint64_t frame : frames) {
        while (game.Game().Script()->Frame() < frame) {
            game.Driver().Step(1);
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        }
        hips.push_back(Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition());
    }
    *saved = ReadFile(game.Folder() / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile");
    // Less its seal, which is keyed by the install.
    const std::string seal = "\"sec\":\"";
    if (const size_t at = saved->find(seal); at != std::string::npos)
        saved->erase(at + seal.size(), saved->find('"', at + seal.size()) - at - seal.size());
    return hips;
}

// A seeded run follows its frames, not the clock on the wall: played slowly
// (as on a loaded machine), the first run's Tumbo stands where it stands
// played at full speed, frame for frame.
TEST(FirstRunGameTest, ASlowMachinePlaysTheSeededRunTheSame)
{
    // Past the entrance and the first pokes, and well past the autosave's
    // first timed saves.
    const std::vector<uint64_t> frames = {600, 1200, 2400};
    std::string savedFast;
    std::string savedSlow;
    const std::vector<QMP::Vector3> fast = HipAlongTheFirstRun(frames, std::chrono::milliseconds(0), &savedFast);
    const std::vector<QMP::Vector3> slow = HipAlongTheFirstRun(frames, std::chrono::milliseconds(5), &savedSlow);
    ASSERT_EQ(fast.size(), frames.size());
    ASSERT_EQ(slow.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const float dx = fast[i].x - slow[i].x;
        const float dy = fast[i].y - slow[i].y;
        const float dz = fast[i].z - slow[i].z;
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 0.001f)
            << "frame " << frames[i] << ": the hip at (" << fast[i].x << ", " << fast[i].y << ", " << fast[i].z
            << ") played at full speed, at (" << slow[i].x << ", " << slow[i].y << ", " << slow[i].z
            << ") played slowly";
    }
    // The timed saves fall on the same frames too: the profile on disk is
    // the same, byte for byte but for its seal.
    ASSERT_FALSE(savedFast.empty());
    const auto differ = std::mismatch(savedFast.begin(), savedFast.end(), savedSlow.begin(), savedSlow.end());
    const size_t at = static_cast<size_t>(differ.first - savedFast.begin());
    EXPECT_TRUE(savedFast == savedSlow) << "the saves part at byte " << at << ": \""
                                        << savedFast.substr(at > 80 ? at - 80 : 0, 200) << "\" against \""
                                        << savedSlow.substr(at > 80 ? at - 80 : 0, 200) << "\"";
}

// One run of the built program, headless, in a folder of its own.
struct ProgramRun
{
    std::filesystem::path folder;
    int status = -1;
    std::string Shot() const { return ReadFile(folder / "shot.png"); }
};

ProgramRun RunProgram(const std::filesystem::path& folder, int frames)
{
    ProgramRun run;
    run.folder = folder;
    std::filesystem::create_directories(folder);
    const std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --size 320x240 --scale 1 --seed 1 --frames " +
                                std::to_string(frames) + " --touch-script '" + TUMBO_TEST_SCRIPTS +
                                "/first_run.txt' --data-dir '" + (folder / "data").string() + "' --screenshot '" +
                                (folder / "shot.png").string() + "' > '" + (folder / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The same seed and script twice give the same last frame, byte for byte.
TEST(FirstRunGameTest, TheSameSeedAndScriptGiveTheSameScreenTwice)
{
    tavtest::TempDir folder;
    // Loading and the script's first twenty seconds: the pop-ups, the
    // entrance, the wait.
    constexpr int kFrames = 1500;
    auto first = std::async(std::launch::async, RunProgram, folder.Path() / "run0", kFrames);
    auto second = std::async(std::launch::async, RunProgram, folder.Path() / "run1", kFrames);
    const ProgramRun a = first.get();
    const ProgramRun b = second.get();
    ASSERT_EQ(a.status, 0) << ReadFile(a.folder / "out.txt");
    ASSERT_EQ(b.status, 0) << ReadFile(b.folder / "out.txt");
    ASSERT_FALSE(a.Shot().empty());
    EXPECT_TRUE(a.Shot() == b.Shot());
}

} // namespace
