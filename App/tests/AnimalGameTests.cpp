// The animals in the whole program, headless: the sample profile's chicken
// appears in its own volume, walks to its coop and on into the playground,
// where it wanders, idles and pecks; a tap on it curls it up, and left alone
// it uncurls and takes up its behaviour again. The profile's squirrel runs
// in from its own volume to its casual actions; out of the camera's sight
// the chicken gives it a ride.

#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "CameraManager.h"
#include "Camera/Camera.h"
#include "Audio/IntervalTimer.h"
#include "CameraUtilities.h"
#include "Character/AnimalCharacter.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "Chicken/AI/ChickenFsm.h"
#include "Squirrel/AI/SquirrelAnimEventHandler.h"
#include "Squirrel/AI/SquirrelFsm.h"
#include "CraftingItem.h"
#include "Customisation.h"
#include "DynamicObject/DynamicObject.h"
#include "GLContext.h"
#include "GameDebugCommands.h"
#include "GameTumboWiring.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Scene/Volumes/TargetVolume.h"
#include "Scene/Volumes/TargetVolumeManager.h"
#include "TavScaleform.h"
#include "UserProfile.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameFlags.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "platform/physics/RigidActor.h"

#include "TavAppCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace animalgame {

// The screen of the tests that look at it (a tap on the chicken, the hat in
// the picture, the animals in the camera's view). The others watch the
// animals' states and positions only and draw the harness's small screen of
// the same shape, as drawing most of the pixels was most of their processor
// time.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
//
// The game is a returning player's, run repeatably (the program's --seed):
// its clock then starts where the saved run's started, so the player is back
// within the animals' sleeping cooldown and they take up their casual life
// (back after the cooldown, they go home to sleep first, see
// AReturningPlayerAfterTheAnimalsCooldownFindsThemGoneToSleep).
constexpr int kSeed = 0;
constexpr tavtest::HeadlessGameSettings kScreenSettings{
    .pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false, .seed = kSeed};

// The running states from the top machine down: "Entrance",
// "AnimatedBehaviour/PerformCasualActions/...".
std::string StatePath(const Animal* animal)
{
    std::string path;
    const AnimalFsm* machine = animal && animal->aiManager ? animal->aiManager->machine : nullptr;
    while (machine && machine->GetCurrentState()) {
        const AnimalFsmState* state = machine->GetCurrentState();
        path += (path.empty() ? "" : "/") + std::string(state->GetName());
        machine = state->child;
        if (const auto* walk = dynamic_cast<const AnimalFsmStateGoToTargetPathfinding*>(state); walk && walk->mover) {
            path += "/" + std::string(walk->mover->GetName());
            machine = walk->mover->child;
        }
    }
    return path;
}

// Steps the run until `done` holds for every animal watched, at most
// `steps` times, noting in each one's `paths` every state path it passes
// through.
template <class Run, class Seen, size_t N, class Done>
void StepNotingPaths(Run& run, std::array<Seen, N>& watched, Done done, int steps = 8000)
{
    const auto all = [&] { return std::all_of(watched.begin(), watched.end(), done); };
    for (int i = 0; i < steps && !all(); ++i) {
        run.Step();
        for (Seen& one : watched)
            if (const std::string path = StatePath(one.animal);
                !path.empty() && (one.paths.empty() || one.paths.back() != path))
                one.paths.push_back(path);
    }
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

float Distance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct AnimalGame {
    explicit AnimalGame(const tavtest::HeadlessGameSettings& settings = {.overlay = false, .seed = kSeed})
        : game(settings)
    {
    }
    tavtest::HeadlessGame game;
    std::vector<std::string> seen;

    // Into the main game, where the animals the profile owns come into the
    // world and go in to their homes while the start scene plays.
    bool Start()
    {
        game.Launch();
        if (!tavtest::StepUntilMainGame(game.Driver(), 5000))
            return false;
        // The profile owns both animals: they come with the world.
        for (int i = 0; i < 10 && !(AnimalManager::GetChicken() && AnimalManager::GetSquirrel()); ++i)
            game.Driver().Step(1);
        return AnimalManager::GetChicken() != nullptr && AnimalManager::GetSquirrel() != nullptr;
    }
    // Where a player begins to touch: the start scene over.
    bool Playable() { return tavtest::StepUntilStartSceneOver(game.Driver()); }
    Animal* Chicken() const { return AnimalManager::GetChicken(); }
    // One refresh, noting each new state path of the chicken.
    void Step()
    {
        game.Driver().Step(1);
        const std::string path = StatePath(Chicken());
        if (!path.empty() && (seen.empty() || seen.back() != path))
            seen.push_back(path);
    }
    // Steps until the chicken's state path starts with the prefix, at most
    // `refreshes` times.
    bool StepUntil(const char* prefix, int refreshes)
    {
        for (int i = 0; i < refreshes; ++i) {
            if (StartsWith(StatePath(Chicken()), prefix))
                return true;
            Step();
        }
        return StartsWith(StatePath(Chicken()), prefix);
    }
    bool Saw(const char* prefix) const
    {
        for (const std::string& path : seen)
            if (StartsWith(path, prefix))
                return true;
        return false;
    }
    int32_t TopState() const
    {
        const Animal* chicken = Chicken();
        const AnimalFsm* machine = chicken && chicken->aiManager ? chicken->aiManager->machine : nullptr;
        const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
        for (uint32_t i = 0; current && i < machine->GetStateCount(); ++i)
            if (machine->GetState(i) == current)
                return static_cast<int32_t>(i);
        return -1;
    }
};

TEST(AnimalGameTest, TheOwnedChickenComesInWandersThePlaygroundAndCurlsWhenTapped)
{
    AnimalGame run(kScreenSettings);
    ASSERT_TRUE(run.Start());

    // The sample profile owns a chicken: it is in the world, its behaviour
    // running, placed in its own volume near the coop.
    for (int i = 0; i < 10 && !run.Chicken(); ++i)
        run.Step();
    Animal* chicken = run.Chicken();
    ASSERT_NE(chicken, nullptr);
    ASSERT_NE(chicken->aiManager, nullptr);
    ASSERT_NE(chicken->GetCharacter(), nullptr) << "the chicken's network did not load";
    // Its go-to samples are its own clips' (0.18 m over the 0.6 s walk
    // cycle, the walk's stride between its events at 0 and 0.5 s and the
    // walk-to-idle's stop), not those of a clip of the same name elsewhere.
    const auto* cache = dynamic_cast<const ChickenAnimEventHandler*>(chicken->GetAnimationCache());
    ASSERT_NE(cache, nullptr);
    EXPECT_NEAR(cache->GetSampleDistance(ChickenAnimEventHandler::kWalkCycleSample), 0.18f, 0.005f);
    EXPECT_NEAR(cache->GetSampleTime(ChickenAnimEventHandler::kWalkCycleSample), 0.6f, 0.02f);
    EXPECT_NEAR(cache->GetSampleDistance(ChickenAnimEventHandler::kWalkSample), 0.157f, 0.01f);
    EXPECT_NEAR(cache->GetSampleTime(ChickenAnimEventHandler::kWalkSample), 0.5f, 0.02f);
    EXPECT_NEAR(cache->GetSampleDistance(ChickenAnimEventHandler::kWalkToIdleSample), 0.229f, 0.01f);
    EXPECT_NEAR(cache->GetSampleDistance(ChickenAnimEventHandler::kRunSample), 0.18f, 0.01f);
    EXPECT_TRUE(cache->GetSkippedNodePaths().empty()) << "every flagged node is in the network";
    const QMP::Vector3 home = chicken->GetPhysicsRootPosition();
    EXPECT_NEAR(home.x, 6.0f, 0.5f);
    EXPECT_NEAR(home.z, -0.6f, 0.5f);

    // It comes in first, walking to its coop, then takes up its casual
    // actions in the playground.
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions/Perform Random Actions/Random Action", 6000))
        << StatePath(chicken) << " after " << ::testing::PrintToString(run.seen);
    ASSERT_FALSE(run.seen.empty());
    EXPECT_EQ(run.seen.front().rfind("Entrance/GoToHabitat", 0), 0u) << run.seen.front();
    EXPECT_TRUE(run.Saw("Entrance/GoToHabitat/Go To Target Waypoints/Stop")) << "it never arrived at its coop";
    EXPECT_TRUE(run.Saw("AnimatedBehaviour/PerformCasualActions/Perform Random Actions/Go To Random Target"));
    const QMP::Vector3 playing = chicken->GetCharacterPosition();
    EXPECT_NEAR(playing.x, 1.6f, 1.2f) << "not in the playground";
    EXPECT_NEAR(playing.z, 0.8f, 1.0f) << "not in the playground";
    EXPECT_NEAR(playing.y, 0.0f, 0.05f) << "the chicken walks on the floor";
    EXPECT_NEAR(chicken->GetPhysicsRootPosition().x, playing.x, 0.01f) << "its body follows its pose";

    // A tap where the camera shows it curls it up. Where its wandering has
    // taken it behind a button of the heads-up display (the camera button
    // in the bottom right corner), a tap there presses the button: the tap
    // waits until the chicken shows clear of the display.
    ASSERT_TRUE(run.Playable());
    Vector4 pixel;
    bool clear = false;
    for (int i = 0; i < 1200 && !clear; ++i) {
        if (i > 0)
            run.Step();
        QMP::Vector3 centre;
        QMP::Vector3 size;
        ASSERT_TRUE(chicken->GetWorldBounds(centre, size));
        clear = CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                     Vector4(centre.x, centre.y, centre.z, 1.0f),
                                                     static_cast<float>(kWidth), static_cast<float>(kHeight),
                                                     &pixel) &&
                pixel.x >= 0.0f && pixel.x < static_cast<float>(kWidth) && pixel.y >= 0.0f &&
                pixel.y < static_cast<float>(kHeight) &&
                !TavScaleform::FindTouchedMovie(std::nearbyint(pixel.x), std::nearbyint(pixel.y));
    }
    ASSERT_TRUE(clear) << "the chicken never showed clear of the heads-up display";
    ASSERT_EQ(run.TopState(), ChickenFsm::kAnimatedBehaviour) << StatePath(chicken);
    run.game.Driver().TouchBegan(1, {pixel.x, pixel.y});
    run.Step();
    run.game.Driver().TouchEnded(1);
    bool curled = false;
    for (int i = 0; i < 240 && !curled; ++i) {
        run.Step();
        curled = run.TopState() == ChickenFsm::kPhysicalBehaviour;
    }
    EXPECT_TRUE(curled) << StatePath(chicken);
    // Curled up, it lies still and then begins to uncurl where it lies.
    EXPECT_TRUE(run.StepUntil("PhysicalBehaviour/Uncurl", 3000)) << StatePath(chicken);
    EXPECT_TRUE(run.Saw("PhysicalBehaviour/Curled"));
    EXPECT_NEAR(chicken->GetCharacterPosition().y, 0.0f, 0.05f);
    // The uncurl plays out and the chicken is back on its feet, animated.
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour", 600)) << StatePath(chicken) << " after "
                                                         << ::testing::PrintToString(run.seen);
    EXPECT_EQ(run.TopState(), ChickenFsm::kAnimatedBehaviour);
    EXPECT_NEAR(chicken->GetCharacterPosition().y, 0.0f, 0.05f);
    const QMP::Vector3 up = chicken->GetCharacterOrientation().rotateVector(QMP::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_GT(up.y, 0.9f) << "not upright";
}

// The program as shipped, from its sample profile alone: the chicken and
// the squirrel appear in their own volumes, each comes in to its home and
// then takes up its casual actions in the playground, on its feet where the
// camera shows them.
TEST(AnimalGameTest, TheSampleProfilesChickenAndSquirrelComeInToThePlayground)
{
    AnimalGame run(kScreenSettings);
    ASSERT_TRUE(run.Start());
    Animal* chicken = run.Chicken();
    Animal* squirrel = AnimalManager::GetSquirrel();
    const TargetVolume* playground = TargetVolumeManager::FindVolume("AnimalPlayground");
    ASSERT_NE(playground, nullptr);
    // The playground's box in the world (it is placed unturned), widened by
    // how near a walk comes to its random point before it stops.
    constexpr float kReach = 0.35f;
    const Vector4& at = playground->pose.position;
    const auto inPlayground = [&](const QMP::Vector3& p) {
        return p.x > at.x + playground->bounds.min.x - kReach && p.x < at.x + playground->bounds.max.x + kReach &&
               p.z > at.z + playground->bounds.min.z - kReach && p.z < at.z + playground->bounds.max.z + kReach;
    };
    struct Seen {
        Animal* animal;
        const char* name;
        QMP::Vector3 home;
        std::vector<std::string> paths;
        // Where it is and how it shows when it first takes up a casual action.
        bool casual = false;
        QMP::Vector3 there;
        QMP::Vector3 up;
        bool hasBounds = false;
        bool projected = false;
        Vector4 pixel;
    };
    std::array<Seen, 2> both{{{chicken, "chicken", {6.0f, 0.0f, -0.6f}, {}, false, {}, {}, false, false, {}},
                              {squirrel, "squirrel", {-6.8f, 0.0f, -3.8f}, {}, false, {}, {}, false, false, {}}}};
    for (const Seen& one : both) {
        SCOPED_TRACE(one.name);
        ASSERT_NE(one.animal->GetCharacter(), nullptr) << "its network did not load";
        EXPECT_LT(Distance(one.animal->GetPhysicsRootPosition(), one.home), 0.5f) << "not placed in its own volume";
    }
    // Each is looked at when it first takes up one of its random actions: the
    // two keep their own times, and after a while among them an animal goes
    // on to its random deeds (the chicken's fly attempt), so the moment both
    // are at a random action together need not come.
    constexpr const char* kCasual = "AnimatedBehaviour/PerformCasualActions/Perform Random Actions/Random Action";
    const auto allCasual = [&] { return std::all_of(both.begin(), both.end(), [](const Seen& one) { return one.casual; }); };
    for (int i = 0; i < 8000 && !allCasual(); ++i) {
        run.Step();
        for (Seen& one : both) {
            const std::string path = StatePath(one.animal);
            if (!path.empty() && (one.paths.empty() || one.paths.back() != path))
                one.paths.push_back(path);
            if (one.casual || !StartsWith(path, kCasual))
                continue;
            one.casual = true;
            one.there = one.animal->GetCharacterPosition();
            one.up = one.animal->GetCharacterOrientation().rotateVector(QMP::Vector3(0.0f, 1.0f, 0.0f));
            QMP::Vector3 centre;
            QMP::Vector3 size;
            one.hasBounds = one.animal->GetWorldBounds(centre, size);
            one.projected = one.hasBounds && CameraUtilities::WorldToScreenPixels(
                                                 CameraManager::GetRegistry().mainCamera,
                                                 Vector4(centre.x, centre.y, centre.z, 1.0f),
                                                 static_cast<float>(kWidth), static_cast<float>(kHeight), &one.pixel);
        }
    }
    for (const Seen& one : both) {
        SCOPED_TRACE(one.name);
        ASSERT_TRUE(one.casual) << StatePath(one.animal) << " after " << ::testing::PrintToString(one.paths);
        EXPECT_EQ(one.paths.front().rfind("Entrance/GoToHabitat", 0), 0u) << one.paths.front();
        EXPECT_NE(std::find(one.paths.begin(), one.paths.end(), "Entrance/GoToHabitat/Go To Target Waypoints/Stop"),
                  one.paths.end())
            << "it never arrived at its home: " << ::testing::PrintToString(one.paths);
        EXPECT_TRUE(inPlayground(one.there)) << "at " << one.there.x << ", " << one.there.z << ", not in the playground";
        EXPECT_NEAR(one.there.y, 0.0f, 0.05f) << "not on the floor";
        EXPECT_GT(one.up.y, 0.9f) << "not on its feet";
        // In the camera's picture.
        ASSERT_TRUE(one.hasBounds);
        ASSERT_TRUE(one.projected);
        EXPECT_GE(one.pixel.x, 0.0f);
        EXPECT_LT(one.pixel.x, static_cast<float>(kWidth));
        EXPECT_GE(one.pixel.y, 0.0f);
        EXPECT_LT(one.pixel.y, static_cast<float>(kHeight));
    }
}

// A returning player back after the animals' sleeping cooldowns have run out
// (the machine's clock, long after the saved run): each animal comes in to
// its home and goes to sleep there, before any of its casual life.
TEST(AnimalGameTest, AReturningPlayerAfterTheAnimalsCooldownFindsThemGoneToSleep)
{
    AnimalGame run({.overlay = false});
    ASSERT_TRUE(run.Start());
    struct Seen {
        Animal* animal;
        const char* name;
        std::vector<std::string> paths;
    };
    std::array<Seen, 2> both{{{run.Chicken(), "chicken", {}}, {AnimalManager::GetSquirrel(), "squirrel", {}}}};
    constexpr const char* kAsleep = "AnimatedBehaviour/PerformSleeping/Sleep";
    const auto asleep = [&](const Seen& one) { return StartsWith(StatePath(one.animal), kAsleep); };
    StepNotingPaths(run, both, asleep);
    for (const Seen& one : both) {
        SCOPED_TRACE(one.name);
        ASSERT_TRUE(asleep(one)) << StatePath(one.animal) << " after " << ::testing::PrintToString(one.paths);
        EXPECT_EQ(one.paths.front().rfind("Entrance", 0), 0u) << one.paths.front();
        EXPECT_TRUE(std::none_of(one.paths.begin(), one.paths.end(),
                                 [](const std::string& path) {
                                     return StartsWith(path, "AnimatedBehaviour/PerformCasualActions");
                                 }))
            << "casual before its sleep: " << ::testing::PrintToString(one.paths);
        const AnimalWorldEntity* home = AnimalAiManager::FindHabitat(one.animal);
        ASSERT_NE(home, nullptr);
        EXPECT_LT(Distance(one.animal->GetCharacterPosition(), home->GetPosition()), 0.6f) << "not asleep at home";
        EXPECT_NEAR(one.animal->GetCharacterPosition().y, 0.0f, 0.05f) << "not on the floor";
    }
}

// A test about something else may leave the sample profile's animals out:
// then none comes into the world.
TEST(AnimalGameTest, AGameWithTheProfilesAnimalsLeftOutHasNone)
{
    tavtest::HeadlessGame game{{.overlay = false, .chanceSecond = tavtest::kQuickStart}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 5000, tavtest::LeaveOutTheProfileAnimals));
    game.Driver().Step(30);
    EXPECT_TRUE(AnimalManager::GetAnimals().empty());
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("animal_chicken"), true), 0);
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("animal_squirrel"), true), 0);
}

// The chicken wears its hat only while the Tumbo wears the winter suit: the
// frame changes over the chicken's head when the suit goes on, and is as
// before once it comes off again. The world is paused so that nothing else
// moves between the frames compared.
TEST(AnimalGameTest, TheChickenWearsItsHatWhileTheTumboWearsTheWinterSuit)
{
    AnimalGame run(kScreenSettings);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions", 8000)) << StatePath(run.Chicken());
    Animal* chicken = run.Chicken();
    ASSERT_TRUE(chicken->HasHat());
    Customisation* worn = ProfileManager::GetProfile()->customisation;
    ASSERT_NE(worn, nullptr);
    const int32_t winter = Customisation::GetOutfitIndex(TavStringT(AnimalManager::kWinterOutfit));
    ASSERT_GT(winter, 0) << "no winter suit in the outfits";
    const int32_t everyday = worn->outfit;
    ASSERT_NE(everyday, winter);

    // The box the hat takes on screen: above the chicken's head, 0.37-0.48 m
    // over its feet and 0.07 m either side; false while it is not all in view.
    int left = 0, right = 0, top = 0, bottom = 0;
    const auto hatBox = [&] {
        const QMP::Vector3 at = chicken->GetCharacterPosition();
        const Camera* camera = CameraManager::GetRegistry().mainCamera;
        left = kWidth, right = -1, top = kHeight, bottom = -1;
        for (float dx : {-0.07f, 0.07f})
            for (float dz : {-0.07f, 0.15f})
                for (float dy : {0.37f, 0.48f}) {
                    Vector4 pixel;
                    if (!CameraUtilities::WorldToScreenPixels(camera, Vector4(at.x + dx, at.y + dy, at.z + dz, 1.0f),
                                                              static_cast<float>(kWidth), static_cast<float>(kHeight),
                                                              &pixel))
                        return false;
                    left = std::min(left, static_cast<int>(pixel.x));
                    right = std::max(right, static_cast<int>(pixel.x) + 1);
                    top = std::min(top, static_cast<int>(pixel.y));
                    bottom = std::max(bottom, static_cast<int>(pixel.y) + 1);
                }
        return left >= 0 && right <= kWidth && top >= 0 && bottom <= kHeight;
    };
    // It wanders the playground: wait until the camera shows its head.
    bool inView = hatBox();
    for (int i = 0; i < 3000 && !inView; ++i) {
        run.Step();
        inView = hatBox();
    }
    ASSERT_TRUE(inView) << "the chicken never came into view";

    GameFlags::SetWorldPaused(true);
    const auto frame = [&run] {
        run.game.Driver().Step(1);
        platform::gl::PixelImage image;
        EXPECT_TRUE(tavtest::ReadPicture(image));
        return image;
    };
    frame();
    ASSERT_TRUE(hatBox());
    const auto changed = [&](const platform::gl::PixelImage& a, const platform::gl::PixelImage& b) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t p = a.PixelAt(x, y), q = b.PixelAt(x, y);
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 40) {
                        ++count;
                        break;
                    }
            }
        return count;
    };
    const platform::gl::PixelImage bare = frame();
    EXPECT_LE(changed(bare, frame()), 1) << "the paused frame is not still";

    worn->outfit = winter;
    frame();
    const platform::gl::PixelImage hatted = frame();
    EXPECT_GE(changed(bare, hatted), 6) << "no hat drawn over the chicken's head, box " << left << "-" << right
                                        << " x " << top << "-" << bottom;

    worn->outfit = everyday;
    frame();
    EXPECT_LE(changed(bare, frame()), 1) << "the hat stayed on without the winter suit";
    GameFlags::SetWorldPaused(false);
}

// The debug command's egg: the chicken takes the announcement over, walks
// to the Tumbo and lays it there, the egg waiting unseen and not collectable
// inside it until the lay-egg clip lets it go. It appears while the chicken
// is still laying, beside the Tumbo on the courtyard's floor, and can be
// collected once the chicken has done.
TEST(AnimalGameTest, TheAnnouncedEggTakesTheChickenToTheTumboToLayIt)
{
    // The walk-on that leaves the Tumbo standing at the depth of the
    // courtyard's entry, where the chicken walks up to it: the walk ends
    // where the staging sent it, whatever steps take it there. (The dizzy
    // start, taken before, leaves it wherever its rolls end, and what it
    // takes up on its feet there is its own.)
    AnimalGame run({.overlay = false, .seed = tavtest::kWalkOnToTheEntryStart});
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions", 8000)) << StatePath(run.Chicken());
    ASSERT_TRUE(run.Playable());
    // The announcement finds the chicken about its casual actions again, not
    // curled up after a bump while the start scene played on: curled, it
    // takes no announcement, and the egg drops at once where it lies.
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions", 3000)) << StatePath(run.Chicken());
    Animal* chicken = run.Chicken();
    const size_t eggsBefore = CraftingItem::GetAll().size();
    TavAppCallbackData url{};
    url.text = kAnnounceEggCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/Perform Drop Item/Go To Tumbo", 60)) << StatePath(chicken);
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/Perform Drop Item/Drop Item", 6000))
        << StatePath(chicken) << " after " << ::testing::PrintToString(run.seen);
    EXPECT_LT(Distance(chicken->GetCharacterPosition(), GameTumboWiring::GetTumbo()->GetRootPosition()), 2.0f);
    ASSERT_EQ(CraftingItem::GetAll().size(), eggsBefore + 1);
    const CraftingItem* egg = CraftingItem::GetAll().back();
    EXPECT_STREQ(egg->GetName(), "egg");
    EXPECT_FALSE(egg->IsCollectable()) << "collectable before it is laid";
    const auto inWorld = [egg] {
        const platform::physics::RigidActor* body = egg->GetPhysics() ? egg->GetPhysics()->GetRootActor() : nullptr;
        return body && body->scene() != nullptr;
    };
    EXPECT_FALSE(inWorld()) << "in the world before it is laid";

    // The clip's drop event lets it go from the chicken's body while the
    // chicken still lays; had the clip never let it go, the laying's end
    // would put it on the floor where the chicken stands.
    bool appeared = false;
    for (int i = 0; i < 600 && !appeared; ++i) {
        run.Step();
        appeared = inWorld();
    }
    ASSERT_TRUE(appeared) << StatePath(chicken) << " after " << ::testing::PrintToString(run.seen);
    const platform::physics::Vec3 at = egg->GetPhysics()->GetRootPosition();
    const QMP::Vector3 laid(at.x, at.y, at.z);
    EXPECT_GT(laid.y, 0.1f) << "not let go from the chicken's body";
    EXPECT_LT(laid.y, 0.3f) << "not let go from the chicken's body";
    EXPECT_LT(Distance(laid, chicken->GetCharacterPosition()), 0.3f) << "not laid under the chicken";
    EXPECT_LT(Distance(laid, GameTumboWiring::GetTumbo()->GetRootPosition()), 2.0f) << "not laid near the Tumbo";
    // The chicken is done with it: the egg lies on the floor to be collected
    // (or the Tumbo beside it has collected it already).
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/Scuttle", 600)) << StatePath(chicken);
    run.game.Driver().Step(30);
    if (DynamicObject::Exists(egg)) {
        EXPECT_TRUE(egg->IsCollectable());
        EXPECT_NEAR(egg->GetPhysics()->GetRootPosition().y, 0.0f, 0.15f) << "not on the floor";
    }
}

// An animal's walk goes round the Tumbo: a walk to the far side of where it
// stands never runs through its feet, whichever side the animal comes from.
TEST(AnimalGameTest, AnAnimalsWalkPastTheTumboGoesRoundIt)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions", 8000)) << StatePath(run.Chicken());
    ASSERT_TRUE(run.Playable());
    Animal* chicken = run.Chicken();
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 feet = tumbo->GetRootPosition();
    // The horizontal distance from the Tumbo's feet to the segment a-b.
    const auto clearance = [&feet](const QMP::Vector3& a, const QMP::Vector3& b) {
        const float ux = b.x - a.x;
        const float uz = b.z - a.z;
        const float length2 = ux * ux + uz * uz;
        float t = length2 > 0.0f ? ((feet.x - a.x) * ux + (feet.z - a.z) * uz) / length2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float dx = a.x + ux * t - feet.x;
        const float dz = a.z + uz * t - feet.z;
        return std::sqrt(dx * dx + dz * dz);
    };
    struct Side {
        float x, z;
    };
    for (const Side side : {Side{1.0f, 0.0f}, Side{-1.0f, 0.0f}, Side{0.0f, 1.0f}, Side{0.0f, -1.0f}}) {
        // The chicken stands 1.5 m on one side and walks to 1.5 m on the
        // other (or as near there as the floor goes).
        const QMP::Vector3 from(feet.x + 1.5f * side.x, 0.0f, feet.z + 1.5f * side.z, 1.0f);
        const QMP::Vector3 to(feet.x - 1.5f * side.x, 0.0f, feet.z - 1.5f * side.z, 1.0f);
        chicken->SetCharacterPosition(from);
        QMP::Vector3 points[AnimalFsmStateGoToTargetPathfinding::kMaxPathPoints];
        const uint32_t count = AnimalFsmStateGoToTargetPathfinding::FindPathPoints(*chicken, to, 0.1f, points);
        ASSERT_GT(count, 0u) << "no walk from side " << side.x << ", " << side.z;
        const float beyond = (points[count - 1].x - feet.x) * -side.x + (points[count - 1].z - feet.z) * -side.z;
        EXPECT_GT(beyond, 0.5f) << "the walk from side " << side.x << ", " << side.z << " ends short of the far side";
        float nearest = clearance(chicken->GetCharacterPosition(), points[0]);
        for (uint32_t i = 1; i < count; ++i)
            nearest = std::min(nearest, clearance(points[i - 1], points[i]));
        EXPECT_GT(nearest, 0.3f) << "the walk from side " << side.x << ", " << side.z << " runs through the Tumbo";
    }
}

// A chicken walked through where the idle Tumbo stands, back and forth at a
// chicken's pace, steps round its feet and leaves it standing where it
// stood: neither its body nor the Tumbo's sense of danger shoves the Tumbo.
TEST(AnimalGameTest, AChickenWalkedIntoTheTumbosFeetLeavesItStanding)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.StepUntil("AnimatedBehaviour/PerformCasualActions", 8000)) << StatePath(run.Chicken());
    ASSERT_TRUE(run.Playable());
    Animal* chicken = run.Chicken();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    constexpr float kStandingHip = 0.26f;
    QMP::Vector3 hip;
    QMP::Vector3 extents;
    tumbo->GetHipPositionAndExtents(hip, extents);
    ASSERT_GT(hip.y, kStandingHip) << "not standing to begin with";
    const QMP::Vector3 feet = tumbo->GetRootPosition();
    // Through the feet along x and then along z, 0.5 m/s, four passes.
    constexpr int kPassFrames = 72;
    float lowest = hip.y;
    float nearest = 10.0f;
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i <= kPassFrames; ++i) {
            const float t = -0.6f + 1.2f * static_cast<float>(pass % 2 ? kPassFrames - i : i) / kPassFrames;
            const QMP::Vector3 at(feet.x + (pass < 2 ? t : 0.0f), 0.0f, feet.z + (pass < 2 ? 0.0f : t), 1.0f);
            chicken->SetCharacterPosition(at);
            run.game.Driver().Step(1);
            nearest = std::min(nearest, Distance(chicken->GetPhysicsRootPosition(), tumbo->GetRootPosition()));
            tumbo->GetHipPositionAndExtents(hip, extents);
            lowest = std::min(lowest, hip.y);
        }
    }
    // It steps round the Tumbo's feet rather than into them, close by.
    EXPECT_LT(nearest, 0.6f) << "the chicken never came near the Tumbo";
    EXPECT_GT(nearest, 0.15f) << "the chicken walked into the Tumbo's feet";
    run.game.Driver().Step(90);
    tumbo->GetHipPositionAndExtents(hip, extents);
    lowest = std::min(lowest, hip.y);
    EXPECT_GT(lowest, kStandingHip) << "the chicken knocked the Tumbo over";
    EXPECT_LT(Distance(tumbo->GetRootPosition(), feet), 0.3f) << "the chicken shoved the Tumbo away";
}

// The profile's squirrel: it appears in its own volume, runs in from there
// and takes up its casual actions in the playground.
TEST(AnimalGameTest, AnOwnedSquirrelRunsInFromItsOwnVolume)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());
    Animal* squirrel = AnimalManager::GetSquirrel();
    ASSERT_NE(squirrel, nullptr);
    ASSERT_NE(squirrel->aiManager, nullptr);
    ASSERT_NE(squirrel->GetCharacter(), nullptr) << "the squirrel's network did not load";
    EXPECT_EQ(AnimalManager::FindAnimalByEntity(TavHashId("Squirrel")), squirrel);
    // The shipped network carries the run's stride and the run-to-idle's stop.
    const auto* cache = dynamic_cast<const SquirrelAnimEventHandler*>(squirrel->GetAnimationCache());
    ASSERT_NE(cache, nullptr);
    EXPECT_GT(cache->GetSampleDistance(SquirrelAnimEventHandler::kRunSample), 0.05f);
    EXPECT_GT(cache->GetSampleTime(SquirrelAnimEventHandler::kRunSample), 0.0f);
    EXPECT_GT(cache->GetSampleDistance(SquirrelAnimEventHandler::kRunToIdleSample), 0.01f);
    EXPECT_TRUE(cache->GetSkippedNodePaths().empty()) << "every flagged node is in the network";
    // Its right paw is tracked for the acorn it offers.
    EXPECT_NE(squirrel->aiManager->heldItems, nullptr) << "the squirrel has no held items";
    ASSERT_FALSE(squirrel->GetCharacter()->GetJointTrackers().empty());
    EXPECT_TRUE(squirrel->GetCharacter()->GetJointTrackers().back().IsBound()) << "its rig has no paw joint";
    const QMP::Vector3 home = squirrel->GetPhysicsRootPosition();
    EXPECT_NEAR(home.x, -6.8f, 0.5f) << "not placed in SquirrelInactive";
    EXPECT_NEAR(home.z, -3.8f, 0.5f) << "not placed in SquirrelInactive";

    std::vector<std::string> seen;
    bool casual = false;
    // Its network goes on from the run's start into the run itself, which
    // the run's pace state steers by: the longest stretch of frames it runs.
    int running = 0;
    int longestRun = 0;
    for (int i = 0; i < 8000 && !casual; ++i) {
        run.Step();
        const std::string path = StatePath(squirrel);
        if (!path.empty() && (seen.empty() || seen.back() != path))
            seen.push_back(path);
        casual = StartsWith(path, "AnimatedBehaviour/PerformCasualActions");
        running = squirrel->IsNodeFlagSet(SquirrelAnimEventHandler::kPaceBegin) ? running + 1 : 0;
        longestRun = std::max(longestRun, running);
    }
    ASSERT_TRUE(casual) << StatePath(squirrel) << " after " << ::testing::PrintToString(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().rfind("Entrance", 0), 0u) << seen.front();
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "Entrance/GoToHabitat/Go To Target Waypoints/Stop") != seen.end())
        << "it never arrived at its house: " << ::testing::PrintToString(seen);
    EXPECT_GE(longestRun, 15) << "its network never got past the run's start";
    const QMP::Vector3 there = squirrel->GetCharacterPosition();
    EXPECT_GT(Distance(there, home), 1.0f) << "it never left its own volume";
    EXPECT_NEAR(there.y, 0.0f, 0.05f) << "the squirrel runs on the floor";
    EXPECT_NEAR(squirrel->GetPhysicsRootPosition().x, there.x, 0.01f) << "its body follows its pose";
}

// The squirrel's random deed cut short until it sets off to offer an acorn
// to a training item: it runs up beside the item and stops short of it (run
// into, the item's touch would curl it up), faces it and offers, the acorn
// in its right paw while it does; the acorn goes once the offer is over.
TEST(AnimalGameTest, TheSquirrelRunsUpBesideATrainingItemAndOffersItAnAcorn)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());
    Animal* squirrel = AnimalManager::GetSquirrel();
    ASSERT_NE(squirrel->aiManager->heldItems, nullptr) << "the squirrel has no held items";
    std::vector<const DynamicObject*> offered;
    for (const DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && object->GetLabels().Contains(TavHashId("OfferItem").GetId()))
            offered.push_back(object);
    ASSERT_FALSE(offered.empty()) << "the courtyard has nothing to offer an acorn to";
    // How far apart the squirrel's box and the nearest offered item's box
    // are over the floor (below zero: they overlap).
    const auto gap = [&] {
        QMP::Vector3 centre;
        QMP::Vector3 size;
        if (!squirrel->GetWorldBounds(centre, size))
            return -1.0f;
        float nearest = 1e9f;
        for (const DynamicObject* item : offered) {
            platform::physics::Vec3 at;
            platform::physics::Vec3 extent;
            item->GetPhysics()->GetWorldBounds(at, extent);
            nearest = std::min(nearest, std::max(std::abs(centre.x - at.x) - 0.5f * (size.x + extent.x),
                                                 std::abs(centre.z - at.z) - 0.5f * (size.z + extent.z)));
        }
        return nearest;
    };
    const auto acorn = [] {
        std::vector<DynamicObject*> found;
        DynamicObject::FindAllBySpecName(&found, "Acorn");
        return found.empty() ? nullptr : found.front();
    };
    ASSERT_EQ(acorn(), nullptr);
    const auto offering = [squirrel] {
        return StatePath(squirrel).rfind("AnimatedBehaviour/PerformCasualActions/PerformRandomDeed/PerformOfferAcorn", 0) == 0;
    };
    IntervalTimer* deed = squirrel->aiManager->GetTimer(TavHashId("PerformRandomDeedCooldown"));
    ASSERT_NE(deed, nullptr);
    for (int i = 0; i < 9000 && !offering(); ++i) {
        if (StartsWith(StatePath(squirrel), "AnimatedBehaviour/PerformCasualActions"))
            deed->SetDuration(0.0f);
        run.Step();
    }
    ASSERT_TRUE(offering()) << StatePath(squirrel);
    deed->SetDuration(600.0f);

    std::vector<std::string> seen;
    float nearestPaw = 1e9f;
    float gapAtOffer = -1.0f;
    for (int i = 0; i < 3000 && offering(); ++i) {
        run.Step();
        const std::string path = StatePath(squirrel);
        if (seen.empty() || seen.back() != path)
            seen.push_back(path);
        if (path.find("PerformOfferAcorn/OfferItem") != std::string::npos && gapAtOffer < 0.0f)
            gapAtOffer = gap();
        if (const DynamicObject* held = acorn()) {
            const JointTracker& paw = squirrel->GetCharacter()->GetJointTrackers().back();
            const QMP::Vector3 at = held->GetPosition();
            const QMP::Vector3 p = paw.GetPosition();
            nearestPaw = std::min(nearestPaw, std::hypot(at.x - p.x, at.y - p.y, at.z - p.z));
        }
    }
    EXPECT_FALSE(offering()) << "still " << StatePath(squirrel);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const std::string& path) { return path.find("PerformOfferAcorn/OfferItem") != std::string::npos; }))
        << "it never offered: " << ::testing::PrintToString(seen);
    EXPECT_FALSE(StartsWith(StatePath(squirrel), "PhysicalBehaviour"))
        << "the offer curled it up, " << gap() << " m from the item, after " << ::testing::PrintToString(seen);
    EXPECT_GT(gapAtOffer, 0.02f) << "it offered from inside the item";
    EXPECT_LT(gapAtOffer, 0.5f) << "it offered from afar";
    EXPECT_LT(nearestPaw, 0.05f) << "the acorn was never in the squirrel's paw";
    run.game.Driver().Step(30);
    EXPECT_EQ(acorn(), nullptr) << "the acorn outlived the offer";
}

// Both animals about, their cooldowns cut short and the camera panned away
// from them by a finger held down: the chicken takes the squirrel for a ride, the squirrel rides on
// the chicken wherever it goes, and when the ride is over the squirrel is
// thrown off and both take up their animated behaviour again.
TEST(AnimalGameTest, OutOfSightTheChickenGivesTheSquirrelARide)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());
    Animal* chicken = run.Chicken();
    Animal* squirrel = AnimalManager::GetSquirrel();
    ASSERT_NE(squirrel, nullptr);
    const auto topState = [](const Animal* animal) {
        const AnimalFsm* machine = animal->aiManager ? animal->aiManager->machine : nullptr;
        const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
        for (uint32_t i = 0; current && i < machine->GetStateCount(); ++i)
            if (machine->GetState(i) == current)
                return static_cast<int32_t>(i);
        return -1;
    };
    bool casual = false;
    for (int i = 0; i < 8000 && !casual; ++i) {
        run.Step();
        casual = StartsWith(StatePath(chicken), "AnimatedBehaviour/PerformCasualActions") &&
                 StartsWith(StatePath(squirrel), "AnimatedBehaviour/PerformCasualActions");
    }
    ASSERT_TRUE(casual) << StatePath(chicken) << " / " << StatePath(squirrel);
    ASSERT_TRUE(run.Playable());
    // The test's short cooldown: the ride may start now.
    IntervalTimer* cooldown = chicken->aiManager->FindBehaviourRecord(TavHashId("PerformRodeoCooldown"));
    ASSERT_NE(cooldown, nullptr);
    cooldown->SetDuration(0.0f);
    // A finger put down at the top left and drawn right and down pans the
    // camera to the courtyard's left and up, and holds it there while it
    // stays down, so that neither animal wanders into view during the ride:
    // the chicken is off to the right of the view, the squirrel's ground
    // below it.
    platform::shell::HeadlessDriver& driver = run.game.Driver();
    const tavtest::HeadlessGameSettings screen;
    float x = 0.2f * screen.pixelWidth, y = 0.3f * screen.pixelHeight;
    driver.TouchBegan(1, {x, y});
    for (int i = 0; i < 20; ++i) {
        x += 0.025f * screen.pixelWidth;
        y += 0.019f * screen.pixelHeight;
        driver.TouchMoved(1, {x, y});
        run.Step();
    }
    const auto outOfView = [&](Animal* animal) {
        int32_t view = -1;
        return animal->GetWorld()->ClassifyInCameraView(animal, ChickenFsm::kRodeoStartView, view) && view == 1;
    };
    EXPECT_TRUE(outOfView(chicken));
    EXPECT_TRUE(outOfView(squirrel));

    bool riding = false;
    for (int i = 0; i < 900 && !riding; ++i) {
        run.Step();
        riding = topState(chicken) == ChickenFsm::kRodeo && topState(squirrel) == SquirrelFsm::kRodeoSupporting;
    }
    ASSERT_TRUE(riding) << StatePath(chicken) << " / " << StatePath(squirrel);
    // One ride: the next would wait for the game's own cooldown.
    cooldown->SetDuration(300.0f);
    EXPECT_TRUE(StartsWith(StatePath(chicken), "PerformRodeoLeading")) << StatePath(chicken);
    // The squirrel sits on the chicken as it goes.
    const QMP::Vector3 setOff = chicken->GetCharacterPosition();
    float furthest = 0.0f;
    for (int i = 0; i < 180 && topState(chicken) == ChickenFsm::kRodeo; ++i) {
        run.Step();
        EXPECT_LT(Distance(squirrel->GetCharacterPosition(), chicken->GetCharacterPosition()), 0.05f) << i;
        furthest = std::max(furthest, Distance(chicken->GetCharacterPosition(), setOff));
    }
    EXPECT_GT(furthest, 0.05f) << "the chicken never carried the squirrel anywhere";

    // The ride ends by its duration (the camera still away): the chicken
    // rests through its physical behaviour, the squirrel is thrown off, and
    // both are animated again.
    // (The squirrel thrown off may bump the chicken into a curl of its own
    // on the way; each is seen back in its animated behaviour.)
    bool chickenRested = false;
    bool squirrelThrown = false;
    bool chickenBack = false;
    bool squirrelBack = false;
    for (int i = 0; i < 4000 && !(chickenBack && squirrelBack); ++i) {
        run.Step();
        chickenRested = chickenRested || topState(chicken) == ChickenFsm::kPhysicalBehaviour;
        squirrelThrown = squirrelThrown || topState(squirrel) == SquirrelFsm::kPhysicalBehaviour;
        chickenBack = chickenBack || (chickenRested && topState(chicken) == ChickenFsm::kAnimatedBehaviour);
        squirrelBack = squirrelBack || (squirrelThrown && topState(squirrel) == SquirrelFsm::kAnimatedBehaviour);
    }
    EXPECT_TRUE(chickenRested);
    EXPECT_TRUE(squirrelThrown);
    EXPECT_TRUE(chickenBack) << StatePath(chicken);
    EXPECT_TRUE(squirrelBack) << StatePath(squirrel);
    driver.TouchEnded(1);
}


// The highest running state of the kind, from the top machine down.
template <typename State>
const State* Running(const Animal* animal)
{
    const AnimalFsm* machine = animal && animal->aiManager ? animal->aiManager->machine : nullptr;
    for (; machine && machine->GetCurrentState(); machine = machine->GetCurrentState()->child)
        if (const auto* state = dynamic_cast<const State*>(machine->GetCurrentState()))
            return state;
    return nullptr;
}

// Come in and turned away from its house, to either side or right round, the
// squirrel's run starts with a turn towards the house: it runs in and stops
// there instead of running off the way it faced, stopping to turn at every
// start. (Facing its house is the test above.)
TEST(AnimalGameTest, ASquirrelFacingAwayTurnsAsItStartsAndRunsToItsHouse)
{
    struct Case {
        float yaw;
        const char* name;
    };
    for (const Case& turned : {Case{3.14159f, "right round"}, Case{1.5708f, "house on its right"},
                               Case{-1.5708f, "house on its left"}}) {
        SCOPED_TRACE(turned.name);
        AnimalGame run;
        ASSERT_TRUE(run.Start());
        Animal* squirrel = AnimalManager::GetSquirrel();
        ASSERT_NE(squirrel, nullptr);
        ASSERT_NE(squirrel->GetCharacter(), nullptr) << "the squirrel's network did not load";
        // Its house lies ahead (+z) of the volume it starts in.
        squirrel->SetCharacterOrientation(QMP::Quat(0.0f, std::sin(turned.yaw * 0.5f), 0.0f, std::cos(turned.yaw * 0.5f)));
        QMP::Vector3 house = AnimalUnsetPoint();
        int stopsToTurn = 0;
        std::string last;
        bool stopped = false;
        for (int i = 0; i < 1500 && !stopped; ++i) {
            run.Step();
            const std::string path = StatePath(squirrel);
            if (const auto* goTo = Running<AnimalFsmStateGoToTarget>(squirrel))
                house = goTo->target;
            if (path != last && path.find("Stop To Turn") != std::string::npos)
                ++stopsToTurn;
            last = path;
            stopped = path == "Entrance/GoToHabitat/Go To Target Waypoints/Stop";
        }
        ASSERT_TRUE(stopped) << "still " << last << " at " << squirrel->GetCharacterPosition().x << ", "
                             << squirrel->GetCharacterPosition().z;
        ASSERT_TRUE(AnimalIsPointSet(house));
        EXPECT_LT(Distance(squirrel->GetCharacterPosition(), house), 0.6f) << "it stopped short of its house";
        EXPECT_LE(stopsToTurn, 1) << "it kept stopping to turn";
    }
}

} // namespace animalgame
