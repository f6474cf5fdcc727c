// A new player's first minutes in the whole program: an empty data folder,
// the program's own start, and one finger playing the touch script
// scripts/first_run.txt, the same file the program plays with --touch-script
// (and the window run, scripts/window_first_run.sh, plays with real mouse
// events). Between the script's touches the test reads what the player sees:
// the mentor's words, the HUD's buttons, the Tumbo on the floor in front of
// the camera, the Quests screen's tasks. A second test runs the program
// itself twice with the same seed and script and compares the screenshots.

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
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Tutorial/TutorialManager.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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
// 10 coins, "Place" puts it down; the high five that follows ends the
// walk-through and the saved profile lists it complete.
TEST(FirstRunGameTest, ANewPlayerFollowsTheMentorAndDoesTheFirstTasks)
{
    const std::string script = Script();
    ASSERT_FALSE(script.empty());
    FirstRun game(script);
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(game.Game().Script(), nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return game.PopupWords() == kIntro; }, 50)) << game.PopupWords();
    EXPECT_EQ(game.Text("_root.quests.intro.head.text"), "mentor");
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    // What the walk-through has not taught yet stays out of sight.
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    ASSERT_TRUE(game.Has("_root.currency"));
    EXPECT_FALSE(game.Visible("_root.currency"));

    // The OKs at frames 60, 100 and 140.
    game.StepToFrame(90);
    EXPECT_EQ(game.PopupWords(), kMentor1);
    game.StepToFrame(130);
    EXPECT_EQ(game.PopupWords(), kMentor2);
    game.StepToFrame(170);
    EXPECT_EQ(game.PopupWords(), "");

    // The Tumbo stands on the courtyard's floor in front of the camera, its
    // chest where the script's touches land.
    game.StepToFrame(990);
    const QMP::Vector3 chest = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(game.OnScreen(chest, &x, &y));
    EXPECT_NEAR(x, 158.0f, 8.0f);
    EXPECT_NEAR(y, 203.0f, 8.0f);
    EXPECT_GT(chest.y, 0.3f);
    EXPECT_LT(chest.y, 1.2f);
    // After ten seconds without a touch the quests begin.
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));

    // The Quests button (frame 1000) opens the term's tasks, none done.
    game.StepToFrame(1060);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Getting to know Tumbo");
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "0/1");
    game.StepToFrame(1140);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));

    // Held by the chest from frame 1300 and flicked up at 1369: the body
    // leaves the ground, then comes down on it away from where it stood.
    game.StepToFrame(1290);
    const QMP::Vector3 stood = Player()->GetRootPosition();
    float highest = 0.0f;
    while (game.Game().Script()->Frame() < 1440) {
        game.Driver().Step(1);
        highest = std::max(highest, Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y);
    }
    EXPECT_GT(highest, 1.0f);
    game.StepToFrame(1700);
    const QMP::Vector3 landed = Player()->GetRootPosition();
    EXPECT_LT(Player()->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.8f);
    const float dx = landed.x - stood.x;
    const float dz = landed.z - stood.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 1.0f) << "from (" << stood.x << ", " << stood.z << ") to (" << landed.x
                                                  << ", " << landed.z << ")";

    // The Quests button again (frame 3590): the poke, the throw and the
    // stroke done, each waiting to be collected; the experience bar and the
    // coins the rewards go to show.
    game.StepToFrame(3630);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    for (const char* task : {"task0", "task1", "task2"}) {
        EXPECT_EQ(game.Text(std::string("_root.quests.panel.") + task + ".progress.text"), "1/1") << task;
        EXPECT_TRUE(game.Visible(std::string("_root.quests.panel.") + task + ".btn_collect")) << task;
    }
    EXPECT_TRUE(game.Visible("_root.currency"));

    // Each task's Collect (frames 3640, 3690, 3740) pays its coins: 5, 10
    // and 10.
    const int coins = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    game.StepToFrame(3790);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(coins + 25));

    // "Finish term" (frame 3800) starts the term's pause; its award a
    // minute later brings the mentor back, and the Quests button (frame
    // 7900) shows the second term.
    game.StepToFrame(3780);
    EXPECT_TRUE(game.Visible("_root.quests.panel"));
    game.StepToFrame(7850);
    EXPECT_EQ(game.PopupWords(), kOpenQuests);
    game.StepToFrame(7960);
    EXPECT_EQ(game.PopupWords(), "");
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Moving on");
    EXPECT_EQ(game.Text("_root.quests.panel.task1.progress.text"), "0/100");

    // Closed (frame 8040), the Tumbo held and dragged along the ground from
    // frame 8100; the Quests screen again (frame 8400) shows the drag done
    // and waiting to be collected, the punch bag practice running (its help
    // offered) and the pokes, which start after it, not yet offered help.
    game.StepToFrame(8440);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "1/1");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task0.btn_collect"));
    EXPECT_TRUE(game.Visible("_root.quests.panel.task1.btn_help"));
    EXPECT_FALSE(game.Visible("_root.quests.panel.task2.btn_help"));
    const int termCoins = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    const int gems = std::atoi(game.Text("_root.currency.bar.gems.text").c_str());
    // The drag's Collect (frame 8460) pays 15 coins.
    game.StepToFrame(8500);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 15));
    // The practice's help (frame 8520) costs three gems and shows the task
    // done at once, its Collect in place of the help.
    game.StepToFrame(8560);
    EXPECT_EQ(game.Text("_root.currency.bar.gems.text"), std::to_string(gems - 3));
    EXPECT_EQ(game.Text("_root.quests.panel.task1.progress.text"), "100/100");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task1.btn_collect"));
    EXPECT_FALSE(game.Visible("_root.quests.panel.task1.btn_help"));
    // Its Collect (frame 8580) pays 20 coins; the close (frame 8640) shuts
    // the screen.
    game.StepToFrame(8620);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 35));
    game.StepToFrame(8680);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));

    // Three pokes on its chest (frames 10000, 10060, 10240), each where the
    // chest shows as the finger comes down: each pushes the body away from
    // where it stood.
    struct Poke {
        uint64_t frame;
        float x;
        float y;
    };
    for (const Poke& poke : {Poke{10000u, 185.0f, 203.0f}, Poke{10060u, 178.0f, 207.0f}, Poke{10240u, 189.0f, 203.0f}}) {
        game.StepToFrame(poke.frame - 1);
        const QMP::Vector3 before = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        ASSERT_TRUE(game.OnScreen(before, &x, &y)) << "poke at frame " << poke.frame;
        EXPECT_NEAR(x, poke.x, 4.0f) << "poke at frame " << poke.frame;
        EXPECT_NEAR(y, poke.y, 4.0f) << "poke at frame " << poke.frame;
        float moved = 0.0f;
        while (game.Game().Script()->Frame() < poke.frame + 40) {
            game.Driver().Step(1);
            const QMP::Vector3 now = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
            const float ex = now.x - before.x;
            const float ey = now.y - before.y;
            const float ez = now.z - before.z;
            moved = std::max(moved, std::sqrt(ex * ex + ey * ey + ez * ez));
        }
        EXPECT_GT(moved, 0.05f) << "poke at frame " << poke.frame;
    }
    // The Quests screen (frame 10300): the three pokes in a row done; their
    // Collect (frame 10360) pays 10 coins and offers "Finish term".
    game.StepToFrame(10340);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.task2.progress.text"), "1/1");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task2.btn_collect"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    game.StepToFrame(10400);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(termCoins + 45));
    EXPECT_TRUE(game.Visible("_root.quests.panel.btn_term"));

    // "Finish term" (frame 10420) ends the second term: the Quests screen
    // opens on the next term; its close (frame 10600) leaves the player in
    // the courtyard, the Shop button still hidden.
    game.StepToFrame(10580);
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Growing up");
    game.StepToFrame(10640);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));

    // The camera: the mentor's words, their OK (frame 10780), then a finger
    // drawn across the wall (frames 10820 to 10880) turns the view.
    game.StepToFrame(10770);
    EXPECT_EQ(game.PopupWords(), kCameraPan);
    const Vector4 view = MainCameraPosition();
    game.StepToFrame(10960);
    const Vector4 panned = MainCameraPosition();
    EXPECT_GT(std::fabs(panned.x - view.x) + std::fabs(panned.z - view.z), 0.2f)
        << "from (" << view.x << ", " << view.z << ") to (" << panned.x << ", " << panned.z << ")";

    // Walking: the mentor's words, their OK (frame 11080), then the script's
    // tap on open ground (frame 11335).
    game.StepToFrame(11070);
    EXPECT_EQ(game.PopupWords(), kWalk);

    // The coconut: the words, their OK (frame 11680); the Shop button shows
    // and opens the shop (11720), the "Fun" tab (11760) lists the coconut
    // (11800) for 10 coins, and its price (11840) pays them and opens the
    // place panel.
    game.StepToFrame(11670);
    EXPECT_EQ(game.PopupWords(), kBuyCoconut);
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_shop"));
    const int beforeCoconut = std::atoi(game.Text("_root.currency.bar.coins.text").c_str());
    // The three the mentor dropped by the Tumbo's feet when walking began.
    const int32_t coconuts = DynamicObject::CountBySpecName("Coconut");
    game.StepToFrame(11830);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "10 coins");
    game.StepToFrame(11880);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(beforeCoconut - 10));
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    // Giving it: the words, their OK (frame 11980), then "Place" (12020)
    // puts it down in the courtyard: one coconut more stands there and none
    // is left to give.
    game.StepToFrame(11970);
    EXPECT_EQ(game.PopupWords(), kGiveCoconut);
    game.StepToFrame(12060);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(DynamicObject::CountBySpecName("Coconut"), coconuts + 1);
    EXPECT_EQ(Owned("coconut"), 0);

    // The high five that follows ends the walk-through: the HUD shows in
    // full.
    ASSERT_TRUE(game.StepUntil([] { return !TutorialManager::IsRunning(); }, 1200));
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

// Re-aiming the script's touches on the Tumbo: plays the script and prints,
// at the down frame of each touch its comment aims at the Tumbo's chest or
// head, where that part shows on the screen, where the touch lands, and how
// far the part moved over the ten frames before (a still Tumbo moves a few
// millimetres). Run it by hand after changing how the Tumbo moves:
//   TumboFirstRunGameTests --gtest_also_run_disabled_tests --gtest_filter='*Aim*'
// (TUMBO_AIM_TRACE=FIRST:LAST also follows the chest between two frames).
// A re-aimed touch changes all that follows it, so re-aim in the script's
// order and run again after each change.
TEST(FirstRunGameTest, DISABLED_AimPrintsTheTumboAtEachTouchMeantForIt)
{
    struct Touch {
        uint64_t frame;
        int id;
        int x;
        int y;
        bool head;
        std::string what;
    };
    std::vector<Touch> touches;
    std::istringstream lines(Script());
    std::string comment;
    bool commentDone = false;
    int lastId = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#", 0) == 0) {
            if (commentDone)
                comment.clear();
            commentDone = false;
            comment += line.substr(1);
            continue;
        }
        commentDone = true;
        std::istringstream fields(line);
        Touch touch{};
        std::string kind;
        if (!(fields >> touch.frame >> touch.id >> touch.x >> touch.y >> kind) || kind != "down" || touch.id == lastId)
            continue;
        lastId = touch.id;
        const bool head = comment.find("head") != std::string::npos;
        if (!head && comment.find("chest") == std::string::npos)
            continue;
        touch.head = head;
        touch.what = comment.substr(0, 60);
        touches.push_back(touch);
    }
    ASSERT_FALSE(touches.empty());
    FirstRun game(Script());
    game.Start();
    ASSERT_NE(Player(), nullptr);
    auto part = [](bool head) {
        return head ? tavtest::LimbEnd(*Player(), 2) : Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    };
    // TUMBO_AIM_TRACE=FIRST:LAST adds a line every ten frames between those
    // two, to find where the Tumbo stands still between touches.
    uint64_t traceFirst = 1;
    uint64_t traceLast = 0;
    if (const char* trace = std::getenv("TUMBO_AIM_TRACE"))
        std::sscanf(trace, "%lu:%lu", &traceFirst, &traceLast);
    // Whether the network plays its idle, and drives the body after its
    // animation (what a stroke needs, and a poke's reaction).
    auto state = [] {
        std::string words;
        if (Player()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE))
            words += ", idle";
        if (Player()->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION))
            words += ", following its animation";
        return words;
    };
    QMP::Vector3 traced = part(false);
    auto stepTo = [&](uint64_t frame) {
        while (game.Game().Script()->Frame() < frame) {
            game.Driver().Step(1);
            const uint64_t now = game.Game().Script()->Frame();
            if (now < traceFirst || now > traceLast || now % 10 != 0)
                continue;
            const QMP::Vector3 chest = part(false);
            float cx = -1.0f;
            float cy = -1.0f;
            float hx = -1.0f;
            float hy = -1.0f;
            game.OnScreen(chest, &cx, &cy);
            game.OnScreen(Player()->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), &hx, &hy);
            const float dx = chest.x - traced.x;
            const float dy = chest.y - traced.y;
            const float dz = chest.z - traced.z;
            traced = chest;
            std::cout << "  frame " << now << ": chest (" << cx << ", " << cy << ") height " << chest.y
                      << " m, top of head (" << hx << ", " << hy << "), chest moved "
                      << 1000.0f * std::sqrt(dx * dx + dy * dy + dz * dz) << " mm" << state() << "\n";
        }
    };
    for (const Touch& touch : touches) {
        stepTo(touch.frame - 11);
        const QMP::Vector3 earlier = part(touch.head);
        stepTo(touch.frame - 1);
        const QMP::Vector3 now = part(touch.head);
        const float dx = now.x - earlier.x;
        const float dy = now.y - earlier.y;
        const float dz = now.z - earlier.z;
        float x = -1.0f;
        float y = -1.0f;
        const bool seen = game.OnScreen(now, &x, &y);
        // The head's part sits low in it: the top of the head shows where a
        // stroke's finger may land too.
        float topX = -1.0f;
        float topY = -1.0f;
        if (touch.head)
            game.OnScreen(Player()->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), &topX, &topY);
        std::cout << "frame " << touch.frame << " touch " << touch.id << " (" << (touch.head ? "head" : "chest")
                  << ") at (" << touch.x << ", " << touch.y << "): part at (" << x << ", " << y << ")"
                  << (seen ? "" : " off screen");
        if (touch.head)
            std::cout << ", its top at (" << topX << ", " << topY << ")";
        std::cout << ", height " << now.y << " m, moved "
                  << 1000.0f * std::sqrt(dx * dx + dy * dy + dz * dz) << " mm in 10 frames" << state() << ";"
                  << touch.what << "\n";
    }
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
