// The Tumbo sent across the courtyard in the program: the world's path
// finder plans the way on the courtyard's navigation mesh and the
// navigator's locomotion controller asks the Tumbo's network to walk it.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AIDirector.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "KR/NetworkDef.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "GameStates.h"
#include "GameTumboWiring.h"
#include "GLContext.h"
#include "GameWorld.h"
#include "Interactions/Interaction.h"
#include "Interactions/TouchHitRecord.h"
#include "UICanvas.h"
#include "Interactions/InteractionCamera.h"
#include "Minigames/MinigameZone.h"
#include "NavController.h"
#include "NavHeightMap.h"
#include "Pathfinder.h"
#include "PixelImage.h"
#include "DebugNavigation.h"
#include "TavAppCallback.h"
#include "TumboStanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace navigation_game_tests {

namespace {

// The game launched into the courtyard with its flow's screens cleared and
// its world running.
bool StartCourtyard(tavtest::HeadlessGame& game)
{
    game.Launch();
    if (!tavtest::StepUntilPlayable(game.Driver(), 5000))
        return false;
    game.Driver().Step(2);
    return true;
}

// Where a touch at the pixel meets bare ground: no object and no Tumbo
// under it, and the ground seen there; false otherwise.
bool BareGroundAt(float x, float y, Vector4* hit)
{
    TouchHitRecord record;
    bool tumboHit = false;
    return !Interaction::FindTouchTarget(tavtest::GameCamera(), Vector4(x, y, 0.0f, 0.0f), &tumboHit, &record) &&
           !tumboHit && tavtest::GameCamera().RaycastFromScreen(x, y, hit);
}

// The first bare ground in the view (1024 x 768) that `accept` takes among
// the points `away` metres from `from` at `degrees` from `forward` (turning
// to the left), the distances tried in turn and the angles within each; its
// pixel. False when the view shows none. Straight behind the Tumbo its own
// body hides the ground, so the angles stop short of 180.
template <typename Accept>
bool BareGroundAround(const QMP::Vector3& from, const QMP::Vector3& forward, std::initializer_list<float> aways,
                      std::initializer_list<float> degrees, Accept accept, Vector4* ground, float* tapX, float* tapY)
{
    for (const float away : aways) {
        for (const float angle : degrees) {
            const float a = angle * (3.1415927f / 180.0f);
            const float dx = forward.x * std::cos(a) + forward.z * std::sin(a);
            const float dz = -forward.x * std::sin(a) + forward.z * std::cos(a);
            platform::shell::Point pixel;
            if (!tavtest::ScreenPixel(QMP::Vector3(from.x + away * dx, from.y, from.z + away * dz, 1.0f), 1024, 768,
                                      &pixel))
                continue;
            Vector4 hit;
            if (BareGroundAt(pixel.x, pixel.y, &hit) && accept(hit)) {
                *ground = hit;
                *tapX = pixel.x;
                *tapY = pixel.y;
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(NavigationGameTest, TheTumboIsSentAcrossTheCourtyardOnTheMesh)
{
    tavtest::HeadlessGame game({.chanceSecond = tavtest::kQuickStart});
    ASSERT_TRUE(StartCourtyard(game));
    platform::shell::HeadlessDriver& driver = game.Driver();
    // The world built the courtyard's navigation with its objects in it.
    Pathfinder* pathfinder = GameWorld::GetPathfinder();
    ASSERT_NE(pathfinder, nullptr);
    EXPECT_EQ(Pathfinder::GetCurrent(), pathfinder);
    ASSERT_NE(pathfinder->GetNavMesh(), nullptr);
    ASSERT_NE(pathfinder->GetSecondaryNavMesh(), nullptr);
    ASSERT_NE(GameWorld::GetNavHeightMap(), nullptr);
    EXPECT_TRUE(GameWorld::GetNavHeightMap()->HasGrid());
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
    ASSERT_NE(navigator, nullptr);
    const AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->GetNavigator(), navigator);
    EXPECT_EQ(navigator->GetState(), CharacterNavigator::kIdle);

    const QMP::Vector3 start = tumbo->GetRootPosition();
    // Standing, the hips are about 0.4 m above the courtyard's floor;
    // fallen, below 0.2 m.
    constexpr float kStandingHip = 0.26f;
    QMP::Vector3 hip;
    QMP::Vector3 extents;
    // Across the open middle of the courtyard, away from the objects.
    const QMP::Vector3 destination(start.x + 1.8f, 0.0f, start.z - 0.3f, 0.0f);
    // Facing the way it walks, so it stops facing as asked.
    const float across = std::hypot(1.8f, 0.3f);
    const QMP::Vector3 facing(1.8f / across, 0.0f, -0.3f / across, 0.0f);
    // Sent as the game sends it: the director's Idle takes the destination
    // and moves there through the navigator.
    AIDirector::Of(tumbo)->RequestMoveTo(destination, facing, false, 0.0f, 0.0f);
    driver.Step(2);
    // A path on the mesh to the destination, walked by the locomotion
    // controller, which asked the network to leave its idle.
    const NavPath& path = navigator->GetPath();
    ASSERT_GE(path.pointCount, 2);
    EXPECT_EQ(path.complete, 1);
    EXPECT_NEAR(path.end.x, destination.x, 0.05f);
    EXPECT_NEAR(path.end.z, destination.z, 0.05f);
    EXPECT_NEAR(path.length, std::hypot(1.8f, 0.3f), 0.1f);
    ASSERT_NE(navigator->GetActiveController(), nullptr);
    EXPECT_EQ(navigator->GetActiveController()->GetKind(), NavController::kLocomotion);
    EXPECT_EQ(navigator->GetState(), CharacterNavigator::kMoving);

    // It walks: the network's walk state, and the body carried along by the
    // walk's root motion, on its feet, keeping to the walkable mesh, until
    // the locomotion controller's stop brings it back to its idle.
    const AnimNetworkInstance* network = tumbo->GetNetworkInstance();
    bool walked = false;
    int frame = 0;
    for (; frame < 900; ++frame) {
        driver.Step(1);
        walked = walked || (network->HasFlag(AnimNetworkInstance::kMainFlags, WALKING) &&
                            network->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION));
        if (walked && network->HasFlag(AnimNetworkInstance::kMainFlags, IDLE))
            break;
        if (frame % 10 == 0) {
            const QMP::Vector3& at = tumbo->GetRootPosition();
            const float p[3] = {at.x, at.y, at.z};
            float nearest[3];
            ASSERT_EQ(pathfinder->FindNearestPoly(p, nearest), 1);
            ASSERT_LT(std::hypot(nearest[0] - at.x, nearest[2] - at.z), 0.35f) << frame;
            tumbo->GetHipPositionAndExtents(hip, extents);
            ASSERT_GT(hip.y, kStandingHip) << "fell over at frame " << frame;
        }
    }
    ASSERT_TRUE(walked);
    ASSERT_TRUE(network->HasFlag(AnimNetworkInstance::kMainFlags, IDLE)) << "still walking after " << frame;
    // It stopped where it was sent, on its feet.
    const QMP::Vector3 arrived = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(arrived.x - destination.x, arrived.z - destination.z), 0.2f);
    EXPECT_GT(std::hypot(arrived.x - start.x, arrived.z - start.z), 1.5f);
    for (int still = 0; still < 6; ++still) {
        driver.Step(10);
        tumbo->GetHipPositionAndExtents(hip, extents);
        EXPECT_GT(hip.y, kStandingHip) << still;
    }
    EXPECT_FALSE(network->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION));
    // The move comes to its end: the navigator reports it over and Idle,
    // which sent it, lets the navigator go; the Tumbo stands near the spot
    // (where it then faces is Idle's own look-about).
    for (int wait = 0; wait < 900 && navigator->GetState() != CharacterNavigator::kIdle; ++wait)
        driver.Step(1);
    EXPECT_EQ(navigator->GetState(), CharacterNavigator::kIdle);
    EXPECT_EQ(navigator->GetActiveController(), nullptr);
    const QMP::Vector3 settled = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(settled.x - destination.x, settled.z - destination.z), CharacterNavigator::kSettleDistance);
    tumbo->GetHipPositionAndExtents(hip, extents);
    EXPECT_GT(hip.y, kStandingHip);
    // And it stays there: nothing walks it on.
    for (int still = 0; still < 120; ++still) {
        driver.Step(1);
        const QMP::Vector3 later = tumbo->GetRootPosition();
        ASSERT_LT(std::hypot(later.x - destination.x, later.z - destination.z), CharacterNavigator::kSettleDistance)
            << still;
        ASSERT_FALSE(network->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION)) << still;
    }
    EXPECT_EQ(navigator->Stop(), CharacterNavigator::kIdle);
    EXPECT_EQ(navigator->GetActiveController(), nullptr);
    game.App().Terminate();
    EXPECT_EQ(Pathfinder::GetCurrent(), nullptr);
}

// A long walk, as the routines send the Tumbo onto the sleeping bag or up to
// the camera: every step of the way on its feet, and at the end standing
// upright at its goal, where it stays on its feet.
TEST(NavigationGameTest, ALongWalkAcrossTheCourtyardEndsWithTheTumboStanding)
{
    tavtest::HeadlessGame game({.chanceSecond = tavtest::kQuickStart});
    ASSERT_TRUE(StartCourtyard(game));
    platform::shell::HeadlessDriver& driver = game.Driver();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    CharacterNavigator* navigator = director->GetNavigator();
    ASSERT_NE(navigator, nullptr);

    // 4.2 m into the back left of the courtyard, turning away from the
    // camera at the start.
    const QMP::Vector3 from = tumbo->GetRootPosition();
    const QMP::Vector3 goal(from.x - 3.0f, 0.0f, from.z - 3.0f, 0.0f);
    const float length = std::hypot(3.0f, 3.0f);
    const QMP::Vector3 facing(-3.0f / length, 0.0f, -3.0f / length, 0.0f);
    director->RequestMoveTo(goal, facing, false, 0.0f, 0.0f);
    driver.Step(2);
    ASSERT_NE(navigator->GetActiveController(), nullptr);
    ASSERT_EQ(navigator->GetActiveController()->GetKind(), NavController::kLocomotion);
    // Walking there on its feet, until Idle lets the navigator go.
    int frame = 0;
    for (; frame < 3000 && navigator->GetState() != CharacterNavigator::kIdle; ++frame) {
        driver.Step(1);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo))
            << "frame " << frame << ": hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*tumbo);
    }
    ASSERT_EQ(navigator->GetState(), CharacterNavigator::kIdle) << "still walking after " << frame;
    const QMP::Vector3 arrived = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(arrived.x - goal.x, arrived.z - goal.z), CharacterNavigator::kSettleDistance);
    EXPECT_GT(std::hypot(arrived.x - from.x, arrived.z - from.z), length - 0.5f);
    // Standing there for 2 s.
    for (int still = 0; still < 120; ++still) {
        driver.Step(1);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo))
            << "frame " << still << " after: hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*tumbo);
    }
    EXPECT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION));
    game.App().Terminate();
}

} // namespace navigation_game_tests

namespace navigation_game_tests {

namespace {

// Pixels of the frame in a colour (RGBA 0-1), within two steps a channel.
int CountPixels(const float colour[4])
{
    platform::gl::PixelImage image;
    if (!tavtest::ReadPicture(image))
        return -1;
    const int r = static_cast<int>(colour[0] * 255.0f);
    const int g = static_cast<int>(colour[1] * 255.0f);
    const int b = static_cast<int>(colour[2] * 255.0f);
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t pixel = image.PixelAt(x, y);
            count += std::abs(static_cast<int>(pixel & 0xFF) - r) <= 2 &&
                     std::abs(static_cast<int>((pixel >> 8) & 0xFF) - g) <= 2 &&
                     std::abs(static_cast<int>((pixel >> 16) & 0xFF) - b) <= 2;
        }
    return count;
}

void ToggleNavigationLines()
{
    TavAppCallbackData url{};
    url.text = debugoverlay::kNavigationLinesURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
}

} // namespace

// The debug view's navigation lines: off as the game starts; the address
// the V key opens shows the courtyard's walkable polygons' edges on the
// screen, and the Tumbo's path once it is sent somewhere; opened again it
// hides them.
TEST(NavigationGameTest, TheNavigationMeshAndThePathAreDrawnAsLinesWhenShown)
{
    // The line counts are the last drawn frame's: every refresh is drawn.
    tavtest::HeadlessGame game({.chanceSecond = tavtest::kQuickStart, .drawEveryRefresh = true});
    ASSERT_TRUE(StartCourtyard(game));
    platform::shell::HeadlessDriver& driver = game.Driver();
    EXPECT_FALSE(debugoverlay::IsNavigationShown());
    EXPECT_EQ(debugoverlay::LastNavMeshLineCount(), 0u);
    const int meshBefore = CountPixels(debugoverlay::kNavMeshColour);
    const int pathBefore = CountPixels(debugoverlay::kNavPathColour);
    ASSERT_GE(meshBefore, 0);

    ToggleNavigationLines();
    driver.Step(2);
    EXPECT_TRUE(debugoverlay::IsNavigationShown());
    EXPECT_GT(debugoverlay::LastNavMeshLineCount(), 20u);
    EXPECT_EQ(debugoverlay::LastNavPathLineCount(), 0u);
    EXPECT_GT(CountPixels(debugoverlay::kNavMeshColour), meshBefore + 200);

    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 start = tumbo->GetRootPosition();
    AIDirector::Of(tumbo)->RequestMoveTo(QMP::Vector3(start.x - 1.8f, 0.0f, start.z - 0.3f, 0.0f),
                                         QMP::Vector3(-1.0f, 0.0f, 0.0f, 0.0f), false, 0.0f, 0.0f);
    driver.Step(4);
    EXPECT_GE(debugoverlay::LastNavPathLineCount(), 1u);
    EXPECT_GT(CountPixels(debugoverlay::kNavPathColour), pathBefore + 20);

    ToggleNavigationLines();
    driver.Step(2);
    EXPECT_FALSE(debugoverlay::IsNavigationShown());
    EXPECT_EQ(debugoverlay::LastNavMeshLineCount(), 0u);
    EXPECT_EQ(debugoverlay::LastNavPathLineCount(), 0u);
    EXPECT_LE(CountPixels(debugoverlay::kNavMeshColour), meshBefore + 20);
    game.App().Terminate();
}

} // namespace navigation_game_tests

namespace navigation_game_tests {

namespace {

// The ring shown where the Tumbo walks to (a marker zone), or null.
const MinigameZone* DestinationRing()
{
    for (const MinigameZone* zone = MinigameZone::GetFirstActive(); zone; zone = zone->GetNextActive())
        if (zone->IsMarker())
            return zone;
    return nullptr;
}

// A point of the bare ground below the middle of the view (1024 x 768) more
// than 1.5 m from `from`, and its pixel; false when the view shows none.
bool BareGroundAwayFrom(const QMP::Vector3& from, Vector4* ground, float* tapX, float* tapY)
{
    for (const auto& [x, y] : {std::pair{300.0f, 620.0f}, std::pair{720.0f, 620.0f}, std::pair{300.0f, 540.0f},
                               std::pair{720.0f, 540.0f}, std::pair{200.0f, 700.0f}, std::pair{820.0f, 700.0f},
                               std::pair{400.0f, 700.0f}, std::pair{620.0f, 700.0f}}) {
        Vector4 hit;
        if (BareGroundAt(x, y, &hit) && std::hypot(hit.x - from.x, hit.z - from.z) > 1.5f) {
            *ground = hit;
            *tapX = x;
            *tapY = y;
            return true;
        }
    }
    return false;
}

} // namespace

// A tap on the ground sends the Tumbo there, and a white ring lies on the
// spot while it walks; the ring is gone once the Tumbo has arrived, and it
// stands there on its feet.
TEST(NavigationGameTest, ATapOnTheGroundShowsAWhiteRingWhereTheTumboWalksUntilItArrives)
{
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kQuickStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    EXPECT_EQ(DestinationRing(), nullptr);
    // A point of the bare ground below the middle of the view, well away
    // from the Tumbo.
    const QMP::Vector3 from = tumbo->GetRootPosition();
    Vector4 ground;
    float tapX = 0.0f, tapY = 0.0f;
    ASSERT_TRUE(BareGroundAwayFrom(from, &ground, &tapX, &tapY)) << "no ground in the view away from the Tumbo";
    game.Tap(tapX, tapY);
    const MinigameZone* ring = DestinationRing();
    for (int i = 0; i < 60 && !ring; ++i) {
        game.Driver().Step(1);
        ring = DestinationRing();
    }
    ASSERT_NE(ring, nullptr) << "no ring where the Tumbo walks";
    EXPECT_LT(std::hypot(ring->GetCentre()[0] - ground.x, ring->GetCentre()[2] - ground.z), 0.5f);
    EXPECT_FLOAT_EQ(ring->GetShownRadius(), 0.3f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(ring->GetColour()[k], 1.0f) << k;
    for (int i = 0; i < 1800 && DestinationRing(); ++i)
        game.Driver().Step(1);
    EXPECT_EQ(DestinationRing(), nullptr) << "the ring outlasts the walk";
    const QMP::Vector3 at = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(at.x - ground.x, at.z - ground.z), CharacterNavigator::kSettleDistance);
    EXPECT_GT(std::hypot(at.x - from.x, at.z - from.z), 1.2f);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo))
        << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
}


// A tap on the ground sends the Tumbo walking there, and it stops with its
// own stop's steps, the stop for the foot it stands on: the foot the playing
// stop is for is down and still as the stop begins, not the one swinging
// (at a heel strike both are down, and either stop is the foot's),
// the other foot comes down further on along the way, and the body is
// carried no faster than it walked. When the stop is over the Tumbo
// stands on the spot with both feet down and still, side by side across its
// heading.
TEST(NavigationGameTest, AWalkTappedOnTheGroundEndsWithTheStopsOwnStepsOntoBothFeet)
{
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kQuickStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const uint16_t stop =
        instance->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle");
    ASSERT_NE(stop, KR::kInvalidNodeID);
    const QMP::Vector3 from = tumbo->GetRootPosition();
    Vector4 ground;
    float tapX = 0.0f, tapY = 0.0f;
    ASSERT_TRUE(BareGroundAwayFrom(from, &ground, &tapX, &tapY)) << "no ground in the view away from the Tumbo";
    auto ankle = [tumbo](int side) {
        return tumbo->GetJointTracker(side == 0 ? Tumbo::kTrackerLeftAnkle : Tumbo::kTrackerRightAnkle).GetPosition();
    };
    const float floor = std::min(ankle(0).y, ankle(1).y);
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    const uint16_t stops[2] = {def->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|Switch1"),
                               def->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|Switch1")};
    ASSERT_NE(stops[0], KR::kInvalidNodeID);
    ASSERT_NE(stops[1], KR::kInvalidNodeID);
    auto flat = [](const QMP::Vector3& v) { return std::hypot(v.x, v.z); };
    game.Tap(tapX, tapY);
    int32_t frame = 0;
    // The walk's top speed, and each foot's move in the walk's last frame
    // (the frame after it already plays the stop's pose). The game moves
    // the body on its own frames, not on every step of the driver: a step
    // that moved neither foot is no frame of the walk.
    float walked = 0.0f;
    float footMoved[2] = {0.0f, 0.0f};
    float lastMoved[2] = {0.0f, 0.0f};
    // Each foot's height off the ground at the end of the same frame.
    float footHeight[2] = {0.0f, 0.0f};
    float lastHeight[2] = {0.0f, 0.0f};
    QMP::Vector3 root = tumbo->GetRootPosition();
    for (; frame < 1800 && !instance->IsNodeActive(stop); ++frame) {
        const QMP::Vector3 feet[2] = {ankle(0), ankle(1)};
        game.Driver().Step(1);
        const float moved[2] = {flat(ankle(0) - feet[0]), flat(ankle(1) - feet[1])};
        if (moved[0] > 0.0f || moved[1] > 0.0f)
            for (int side = 0; side < 2; ++side) {
                footMoved[side] = lastMoved[side];
                lastMoved[side] = moved[side];
                footHeight[side] = lastHeight[side];
                lastHeight[side] = ankle(side).y - floor;
            }
        if (!instance->IsNodeActive(stop))
            walked = std::max(walked, flat(tumbo->GetRootPosition() - root) * 60.0f);
        root = tumbo->GetRootPosition();
    }
    ASSERT_TRUE(instance->IsNodeActive(stop)) << "the walk never stopped";
    ASSERT_NE(instance->IsNodeActive(stops[0]), instance->IsNodeActive(stops[1])) << "not one foot's stop plays";
    const int planted = instance->IsNodeActive(stops[0]) ? 0 : 1;
    // Down and still: on the floor (the ankle within a centimetre of where it
    // stood) and moving under a quarter of a swinging foot's pace (a swing
    // carries the foot 2 to 6 cm a frame at this walk, and a foot landing
    // at a heel strike still settles by a centimetre).
    EXPECT_LT(footHeight[planted], 0.01f) << "the stop for the foot in the air plays (feet "
                                          << footHeight[0] << " and " << footHeight[1] << " m up)";
    EXPECT_LT(footMoved[planted], 0.015f) << "the stop for the moving foot plays (feet moved " << footMoved[0]
                                          << " and " << footMoved[1] << " m)";
    float fastest = 0.0f;
    // The way the walk came as its stop began.
    const QMP::Vector3 forward = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float fx = forward.x / std::hypot(forward.x, forward.z);
    const float fz = forward.z / std::hypot(forward.x, forward.z);
    const QMP::Vector3 atStop[2] = {ankle(0), ankle(1)};
    // Each foot's farthest along the way and highest off the ground while
    // the stop plays.
    float on[2] = {0.0f, 0.0f};
    float lifted[2] = {0.0f, 0.0f};
    int32_t stopFrames = 0;
    for (; frame < 1800 && instance->IsNodeActive(stop); ++frame) {
        game.Driver().Step(1);
        ++stopFrames;
        fastest = std::max(fastest, flat(tumbo->GetRootPosition() - root) * 60.0f);
        root = tumbo->GetRootPosition();
        for (int side = 0; side < 2; ++side) {
            const QMP::Vector3 a = ankle(side);
            on[side] = std::max(on[side], (a.x - atStop[side].x) * fx + (a.z - atStop[side].z) * fz);
            lifted[side] = std::max(lifted[side], a.y - floor);
        }
    }
    std::printf("stop: %d frames on foot %d, feet lifted %.3f and %.3f m, at most %.3f and %.3f m further on; "
                "walked at %.2f m/s, stopped at %.2f m/s at most\n",
                stopFrames, planted, double(lifted[0]), double(lifted[1]), double(on[0]), double(on[1]),
                double(walked), double(fastest));
    EXPECT_LT(fastest, walked * 1.1f) << "the stop slid the body";
    EXPECT_GT(on[1 - planted], 0.08f) << "the foot in the air did not step on";
    EXPECT_GT(stopFrames, 30) << "the stop was over at once";
    EXPECT_GT(std::max(on[0], on[1]), 0.08f) << "no foot stepped on in the stop";
    // Over: on the spot, both feet down and still, side by side.
    for (int i = 0; i < 120 && !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
        game.Driver().Step(1);
    const QMP::Vector3 settled[2] = {ankle(0), ankle(1)};
    game.Driver().Step(20);
    for (int side = 0; side < 2; ++side) {
        const QMP::Vector3 moved = ankle(side) - settled[side];
        // (The idle creeps the body a centimetre or two a second.)
        EXPECT_LT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 0.02f) << "foot " << side;
        EXPECT_LT(ankle(side).y - floor, 0.02f) << "foot " << side;
    }
    const QMP::Vector3 heading = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float hx = heading.x / std::hypot(heading.x, heading.z);
    const float hz = heading.z / std::hypot(heading.x, heading.z);
    const QMP::Vector3 apart = ankle(0) - ankle(1);
    EXPECT_GT(std::fabs(apart.x * hz - apart.z * hx), 0.08f) << "the feet are not side by side";
    EXPECT_LT(std::fabs(apart.x * hx + apart.z * hz), 0.08f) << "one foot stands ahead of the other";
    const QMP::Vector3 at = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(at.x - ground.x, at.z - ground.z), CharacterNavigator::kSettleDistance);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
}
} // namespace navigation_game_tests

namespace navigation_game_tests {

// A tap on the ground a short step from the Tumbo: under the walking
// distance the navigator takes one step there, and the step's correction
// carries the Tumbo the rest of the way, through the step's blend back to
// the idle, onto the tapped spot.
TEST(NavigationGameTest, ATapOnTheGroundAShortStepAwayStepsTheTumboOntoTheSpot)
{
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kWalkOnToTheMiddleStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 from = tumbo->GetRootPosition();
    // Bare ground between half a metre and 0.8 m from the Tumbo's root.
    Vector4 ground;
    float tapX = 0.0f, tapY = 0.0f;
    for (float y = 300.0f; y < 760.0f && tapX == 0.0f; y += 8.0f) {
        for (float x = 100.0f; x < 920.0f && tapX == 0.0f; x += 8.0f) {
            Vector4 hit;
            if (!BareGroundAt(x, y, &hit))
                continue;
            const float away = std::hypot(hit.x - from.x, hit.z - from.z);
            if (away > 0.5f && away < 0.8f) {
                ground = hit;
                tapX = x;
                tapY = y;
            }
        }
    }
    ASSERT_GT(tapX, 0.0f) << "no bare ground a short step from the Tumbo in the view";
    game.Tap(tapX, tapY);
    float closest = 1.0e9f;
    for (int i = 0; i < 600; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3 at = tumbo->GetRootPosition();
        closest = std::min(closest, std::hypot(at.x - ground.x, at.z - ground.z));
    }
    const QMP::Vector3 at = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(at.x - ground.x, at.z - ground.z), 0.15f)
        << "the Tumbo stands " << std::hypot(at.x - ground.x, at.z - ground.z) << " m from the tapped spot ("
        << std::hypot(ground.x - from.x, ground.z - from.z) << " m from where it stood), at best " << closest;
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
}

} // namespace navigation_game_tests

namespace navigation_game_tests {

// A tap on bare ground behind the Tumbo, well over a walk's length away: it
// turns round as it sets off and walks there. It never gets further from
// the spot than it stood, its way keeps close to the straight line there,
// and it arrives and stands.
TEST(NavigationGameTest, ATapOnTheGroundBehindTheTumboTurnsItAsItSetsOffAndItWalksStraightThere)
{
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kQuickStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 from = tumbo->GetRootPosition();
    const QMP::Vector3 forward = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    // Straight behind, the Tumbo itself hides the ground: a point 2.5 m off
    // at 120 to 150 degrees from its facing, to either side.
    Vector4 ground;
    float tapX = 0.0f, tapY = 0.0f;
    BareGroundAround(
        from, forward, {2.5f}, {150.0f, -150.0f, 135.0f, -135.0f, 120.0f, -120.0f},
        [&](const Vector4& hit) { return (hit.x - from.x) * forward.x + (hit.z - from.z) * forward.z < -1.0f; },
        &ground, &tapX, &tapY);
    ASSERT_GT(tapX, 0.0f) << "no bare ground behind the Tumbo in the view";
    const float start = std::hypot(ground.x - from.x, ground.z - from.z);
    game.Tap(tapX, tapY);
    // Its farthest from the spot, and from the line to it, on the way.
    float farthest = 0.0f;
    float offLine = 0.0f;
    const float ux = (ground.x - from.x) / start;
    const float uz = (ground.z - from.z) / start;
    for (int i = 0; i < 900; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3 at = tumbo->GetRootPosition();
        farthest = std::max(farthest, std::hypot(ground.x - at.x, ground.z - at.z));
        offLine = std::max(offLine, std::fabs((at.x - from.x) * uz - (at.z - from.z) * ux));
    }
    EXPECT_LT(farthest, start + 0.1f) << "it walked away from the spot first, " << farthest - start << " m";
    EXPECT_LT(offLine, 0.35f) << "its way strayed from the line to the spot";
    const QMP::Vector3 at = tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(at.x - ground.x, at.z - ground.z), CharacterNavigator::kSettleDistance);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo))
        << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
}

} // namespace navigation_game_tests

namespace navigation_game_tests {

// A tap on bare ground a short step behind the Tumbo: a tap on the ground
// asks the Tumbo to face the player (the world's +z), as it already does, so
// it steps back onto the spot with its own steps, each foot lifting off the
// ground and landing again, without turning round; it ends on the spot still
// facing the player, on both feet and upright.
TEST(NavigationGameTest, ATapOnTheGroundAShortStepBehindTheTumboStepsItBackStillFacingThePlayer)
{
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kPressUpsStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const uint16_t stepping =
        instance->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName("AnimationStates|Step|DistanceBlend");
    ASSERT_NE(stepping, KR::kInvalidNodeID);
    const QMP::Vector3 from = tumbo->GetRootPosition();
    auto facing = [tumbo] {
        const QMP::Vector3 f = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        return std::atan2(f.x, f.z) * (180.0f / 3.1415927f);
    };
    const QMP::Vector3 forward = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    // Straight behind, the Tumbo itself hides the ground: a point a short
    // step off at 120 to 160 degrees from its facing, to either side.
    Vector4 ground;
    float tapX = 0.0f, tapY = 0.0f;
    BareGroundAround(
        from, forward, {0.25f, 0.35f, 0.45f}, {160.0f, -160.0f, 150.0f, -150.0f, 135.0f, -135.0f, 120.0f, -120.0f},
        [&](const Vector4& hit) {
            const float along = (hit.x - from.x) * forward.x + (hit.z - from.z) * forward.z;
            return along < -0.1f && std::hypot(hit.x - from.x, hit.z - from.z) < 0.6f;
        },
        &ground, &tapX, &tapY);
    ASSERT_GT(tapX, 0.0f) << "no bare ground a short step behind the Tumbo in the view";
    auto ankle = [tumbo](int side) {
        return tumbo->GetJointTracker(side == 0 ? Tumbo::kTrackerLeftAnkle : Tumbo::kTrackerRightAnkle).GetPosition();
    };
    const float floor = std::min(ankle(0).y, ankle(1).y);
    const float heading = facing();
    game.Tap(tapX, tapY);
    int32_t stepFrames = 0;
    float lifted[2] = {0.0f, 0.0f};
    float turnedWhileStepping = 0.0f;
    for (int i = 0; i < 600; ++i) {
        game.Driver().Step(1);
        if (!instance->IsNodeActive(stepping))
            continue;
        ++stepFrames;
        turnedWhileStepping = std::max(turnedWhileStepping, std::fabs(std::remainder(facing() - heading, 360.0f)));
        for (int side = 0; side < 2; ++side)
            lifted[side] = std::max(lifted[side], ankle(side).y - floor);
    }
    const QMP::Vector3 at = tumbo->GetRootPosition();
    std::printf("behind the Tumbo %.2f m: %d frames stepping, feet lifted %.3f and %.3f m, facing %.1f degrees "
                "(%.1f at start, %.1f off it at most while stepping), ends %.3f m from the spot\n",
                double(std::hypot(ground.x - from.x, ground.z - from.z)), stepFrames, double(lifted[0]),
                double(lifted[1]), double(facing()), double(heading), double(turnedWhileStepping),
                double(std::hypot(at.x - ground.x, at.z - ground.z)));
    EXPECT_GT(stepFrames, 30) << "it never stepped";
    // Each foot steps (the physical body's ankles rise a centimetre or two
    // where the clip lifts the feet 4 cm, the one stepping back the least).
    for (int side = 0; side < 2; ++side)
        EXPECT_GT(lifted[side], 0.003f) << "foot " << side << " never left the ground";
    EXPECT_GT(std::max(lifted[0], lifted[1]), 0.01f) << "neither foot stepped";
    // Stepped back facing the player all the way: no turn round and back.
    EXPECT_LT(std::fabs(heading), 10.0f) << "the Tumbo did not start facing the player";
    EXPECT_LT(turnedWhileStepping, 20.0f) << "it turned round on its way back";
    EXPECT_LT(std::fabs(facing()), 10.0f) << "it does not end facing the player";
    // Down again: both feet on the ground and still.
    const QMP::Vector3 settled[2] = {ankle(0), ankle(1)};
    game.Driver().Step(20);
    for (int side = 0; side < 2; ++side) {
        const QMP::Vector3 moved = ankle(side) - settled[side];
        EXPECT_LT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 0.02f) << "foot " << side;
        EXPECT_LT(ankle(side).y - floor, 0.02f) << "foot " << side;
    }
    EXPECT_LT(std::hypot(at.x - ground.x, at.z - ground.z), CharacterNavigator::kSettleDistance);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
}

} // namespace navigation_game_tests
