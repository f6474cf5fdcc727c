/*
 * Picks one opening scene for the player character and runs the world ahead until the scene is
 * under way. The scene's index reaches g_selected from a notification, a level change or the
 * weighted draw; PlayStartScenario then draws a random spot, Stage starts the entrance by name,
 * and FastForward steps the world around it. The background and foreground callbacks share
 * g_backgroundTime with PlayStartScenario, which uses it to leave a short absence unstaged. The
 * list must be filled before an index means anything, and PlayStartScenario uses up the selection
 * whether or not a scene was staged.
 */
#include "StartScenarios.h"

#include "Routines/PlayerRoutines.h"
#include "Balloon/Balloon.h"
#include "CameraManager.h"
#include "CraftingManager.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "LoadingScreen.h"
#include "Minigames/MinigameManager.h"
#include "Notifications.h"
#include "Pathfinder.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "PlayerSource.h"

#include "TavAppCallback.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

void ShowProgress(int32_t percent)
{
    LoadingScreen::SetProgress(static_cast<float>(percent));
}

constexpr int32_t kAppCallbackPriority = 2;
constexpr int32_t kSleepTimerKind = 4;
constexpr float kPi = 3.14159265358979f;
// Comes to 6 world steps in FastForward at one sub-step a frame.
constexpr float kSettleSeconds = 0.1f;
// The walk-on stops at least this far beyond the nearest floor the framed
// view shows (CameraManager::GetNearestFramedFloorZ): the Tumbo's feet reach
// ahead of its root, and a player meets it whole, not cut off at the ankles.
constexpr float kWalkOnBeyondFramedFloor = 0.5f;

std::vector<StartScenarios::StartScenario> g_scenarios;
StartScenarios::FrameTiming* g_scenarioTiming = nullptr;

StartScenarios::FrameTiming& ScenarioTiming()
{
    static StartScenarios::FrameTiming none;
    return g_scenarioTiming ? *g_scenarioTiming : none;
}
// Index into g_scenarios, -1 for none. It and the values below are atomic because
// PlayStartScenario may run on the ReturnToApp worker while the main thread goes on.
std::atomic<int32_t> g_selected{-1};
// Seconds on the GameTime clock. PlayStartScenario leaves 0 and a level change leaves -1; on a
// clock counting from 1970 both lie so far back that the 60-second rule does not hold staging up.
std::atomic<int64_t> g_backgroundTime{0};
std::atomic<bool> g_inBackground{false};
std::atomic<bool> g_fastForward{false};

struct Vec3 {
    float x, y, z;
};
struct Quat {
    float x, y, z, w;
};

constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// A turn about y whose quaternion's y is h: normalise(0, h, 0, sqrt(1 - h^2)),
// the identity when that has no length.
Quat TurnAboutY(float h)
{
    // For h from -1 to 1 the length comes to 1. Beyond that w is held at 0 and the division brings
    // y back to 1 or -1.
    const float w = std::sqrt(std::max(0.0f, 1.0f - h * h));
    const float length = std::sqrt(h * h + w * w);
    // Written as a negation so that a NaN length also ends in the identity.
    if (!(length > 0.0f))
        return kIdentity;
    return Quat{0.0f, h / length, 0.0f, w / length};
}

// Needs a unit quaternion. With q = (0, 0.7071, 0, 0.7071) and v = (0, 0, 1), uv is (0.7071, 0, 0)
// and uuv is (0, 0, -0.5), which gives (1, 0, 0): a quarter turn takes +z to +x.
Vec3 Rotate(const Quat& q, const Vec3& v)
{
    // v + 2w (u x v) + 2 u x (u x v), u the quaternion's vector part.
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 uv{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const Vec3 uuv{u.y * uv.z - u.z * uv.y, u.z * uv.x - u.x * uv.z, u.x * uv.y - u.y * uv.x};
    return Vec3{v.x + 2.0f * (q.w * uv.x + uuv.x), v.y + 2.0f * (q.w * uv.y + uuv.y),
                v.z + 2.0f * (q.w * uv.z + uuv.z)};
}

void Teleport(const PlayerSource& player, const Vec3& p, const Quat& q)
{
    const float position[3] = {p.x, p.y, p.z};
    const float orientation[4] = {q.x, q.y, q.z, q.w};
    player.Teleport(position, orientation);
}

// Moves p to the nearest point of the mesh, and leaves it alone when there is no pathfinder or no
// polygon is found, so callers always keep a usable position.
void ToNavigationMesh(Vec3* p)
{
    const Pathfinder* pathfinder = Pathfinder::GetCurrent();
    if (!pathfinder)
        return;
    const float in[3] = {p->x, p->y, p->z};
    float out[3];
    if (pathfinder->FindNearestPoly(in, out))
        *p = Vec3{out[0], out[1], out[2]};
}

// The animation network follows the physics again after an entrance.
void PhysicsPair(const PlayerSource& player)
{
    player.SetStateMachineState("PhysicsStates|Physics", "PhysicsStates|Physics|FollowAnimation");
    player.SetStateMachineState("PhysicsStates|Physics|FollowAnimation",
                                "PhysicsStates|Physics|FollowAnimation|HK_FullBody|TumboDrive|Grouper");
}

// When no consumable has the effect nothing is applied, and the scene is then just the placed
// character.
void ApplyConsumableEffect(int32_t effect)
{
    if (const Consumable* consumable = CraftingManager::GetConsumableByEffect(effect))
        consumable->Apply(consumable->GetName().CStr());
}

// The world runs briefly before the request, so that the character has settled where it was put,
// and again after it, so that the reaction has begun before the caller ties balloons on.
void React(const PlayerSource& player)
{
    StartScenarios::FastForward(kSettleSeconds, false);
    player.BroadcastRequest("React");
    StartScenarios::FastForward(kSettleSeconds, false);
    Balloon::SetCurrentType(0);
}

// The caller has already teleported the character to p and q; a branch teleports again only where
// its entrance needs another spot. p is a copy, so changes here do not reach the caller. A name
// that matches no branch starts nothing, yet PlayStartScenario still counts the scene as staged.
void Stage(const PlayerSource& player, const PlayerRoutines& routines, BalloonWorld& balloons, const char* name, Vec3 p,
           const Quat& q, const Vec3& f)
{
    float eye[4];
    CameraManager::GetEye(eye);
    const auto is = [name](const char* entrance) { return std::strcmp(name, entrance) == 0; };
    if (is("WalkOn")) {
        // The eye goes 10 to the side that lies towards and past x = 0, so the character has the
        // wider part of the floor to walk into.
        eye[0] = p.x <= 0.0f ? p.x + 10.0f : p.x - 10.0f;
        eye[1] += 2.0f;
        eye[2] += 5.0f;
        CameraManager::SetEye(eye);
        // Three metres towards the camera, but no nearer than where the
        // framer, which stands the camera no nearer or lower than the
        // level's box allows, shows the Tumbo from head to feet.
        float walkZ = p.z + 3.0f;
        float framedFloorZ = 0.0f;
        if (CameraManager::GetNearestFramedFloorZ(&framedFloorZ))
            walkZ = std::min(walkZ, framedFloorZ - kWalkOnBeyondFramedFloor);
        // The 0.8 and 0.2 weights put the target 2 from p.x on the eye's side: p.x = 1 gives an
        // eye at -9 and a target x of -1. With p.z = 1 and a framed floor at 3.8, walkZ is the
        // smaller of 4.0 and 3.3.
        const float target[3] = {0.8f * p.x + 0.2f * eye[0], 0.0f, walkZ};
        const float facing[3] = {0.0f, 0.0f, 1.0f};
        routines.RequestMoveTo(target, facing, false, 3.0f);
    } else if (is("BalloonDrop")) {
        // The drop starts 8 above the drawn point and at a fixed z, so only x is still random.
        p.y += 8.0f;
        p.z = 3.0f;
        Teleport(player, p, q);
        React(player);
        for (int i = 0; i < 2; ++i)
            Balloon::SpawnForCharacter(balloons, -1, 8.0f);
    } else if (is("BalloonFloat")) {
        React(player);
        for (int i = 0; i < 5; ++i)
            Balloon::SpawnForCharacter(balloons, -1, -1.0f);
    } else if (is("Cleaning")) {
        // Signed randoms of -1, 0 and 1 give h = 0.25, 0.5 and 0.75. The scrub direction below is
        // then at 45, 90 or 135 degrees in the x-z plane, so its z stays positive.
        const float h = 0.5f + 0.25f * TavRandom::GlobalGetFloatSigned();
        Teleport(player, p, TurnAboutY(h));
        const float position[3] = {p.x, p.y, p.z};
        const float facing[3] = {std::cos(kPi * h), 0.0f, std::sin(kPi * h)};
        routines.RequestScrubFloor(position, facing);
    } else if (is("Sleeping")) {
        float position[3];
        float orientation[4];
        GameWorld::GetSleepingBagTransform(position, orientation);
        position[1] += 0.05f;
        player.Teleport(position, orientation);
        const float direction[3] = {0.0f, 0.0f, 1.0f};
        routines.RequestSleep(direction);
    } else if (is("Entrance")) {
        float entry[3];
        float box[3];
        routines.GetEntryPosition(entry);
        CameraManager::GetFramingBoxLower(box);
        // The entry offset is taken off x and z, so that the entrance lines up with the eye's x
        // and the framing box's z: a box z of 5 and an entry z of 2 place the character at 3.
        Teleport(player, Vec3{eye[0] - entry[0], entry[1], box[2] - entry[2]}, kIdentity);
        player.SetStateMachineState("AnimationStates", "AnimationStates|Entrance");
        PhysicsPair(player);
        StartScenarios::FastForward(kSettleSeconds, false);
        eye[1] = box[1];
        eye[2] = box[2];
        CameraManager::SetEye(eye);
        player.BroadcastRequest("Boxing");
    } else if (is("BackflipEntrance")) {
        p.z = -2.0f;
        // A quarter turn the other way: it takes +z to -x.
        Teleport(player, p, Quat{0.0f, -0.70710677f, 0.0f, 0.70710677f});
        player.SetStateMachineState("AnimationStates", "AnimationStates|BackflipEntrance");
        player.SetStateMachineState("AnimationStates|BackflipEntrance",
                                    "AnimationStates|BackflipEntrance|FinishEntrance");
        PhysicsPair(player);
        StartScenarios::FastForward(kSettleSeconds, false);
        eye[0] = p.x + 4.35f;
        eye[3] = 1.0f;
        CameraManager::SetEye(eye);
    } else if (is("Cartwheel")) {
        p.z = 3.5f;
        // The run-up starts 3.5 to the left of the drawn x, and the eye below is set from the
        // moved value: a drawn x of 1 puts the character at -2.5 and the eye at 4.25.
        p.x -= 3.5f;
        Teleport(player, p, kIdentity);
        player.SetStateMachineState("AnimationStates", "AnimationStates|CartwheelEntrance|PlaySpeedModifier1");
        PhysicsPair(player);
        // At one sub-step a frame this is 0.6 of a step, which is cut to 0: the world does not
        // step, but the placement and the camera are still updated.
        StartScenarios::FastForward(0.01f, false);
        eye[0] = p.x + 6.75f;
        eye[3] = 1.0f;
        CameraManager::SetEye(eye);
    } else if (is("PressUps")) {
        p.z = std::max(p.z, 1.5f);
        // Raising z may have taken the point off the mesh, so it is looked up again before the
        // teleport.
        ToNavigationMesh(&p);
        Teleport(player, p, q);
        const Vec3 facing = Rotate(q, Vec3{0.0f, 0.0f, 1.0f});
        const float position[3] = {p.x, p.y, p.z};
        const float direction[3] = {facing.x, facing.y, facing.z};
        routines.RequestPressups(position, direction);
    } else if (is("Meditate")) {
        const float position[3] = {p.x, p.y, p.z};
        const float facing[3] = {f.x, f.y, f.z};
        routines.RequestMeditate(position, facing);
    } else if (is("HighFive")) {
        routines.RequestHighFive();
    } else if (is("Sneezing")) {
        routines.RequestSneeze();
    } else if (is("OpenFloorTraining")) {
        routines.RequestOpenFloorTraining();
    } else if (is("Yoga")) {
        routines.RequestYoga();
    } else if (is("Frozen")) {
        const float h = 0.5f + 0.25f * TavRandom::GlobalGetFloatSigned();
        Teleport(player, p, TurnAboutY(h));
        // The pose and its random parameter are in place before the settling steps, and the effect
        // is applied only after them.
        player.SetStateMachineTargetState("AnimationStates", "AnimationStates|FreezePoses|Switch1");
        player.SetControlParameter("ControlParameters|AnimationRandom", TavRandom::GlobalGetFloat());
        StartScenarios::FastForward(kSettleSeconds, false);
        ApplyConsumableEffect(4);
    } else if (is("Dizzy")) {
        StartScenarios::FastForward(kSettleSeconds, false);
        ApplyConsumableEffect(5);
    } else if (is("Staggering")) {
        StartScenarios::FastForward(kSettleSeconds, false);
        ApplyConsumableEffect(2);
    } else if (is("Limp")) {
        StartScenarios::FastForward(kSettleSeconds, false);
        ApplyConsumableEffect(3);
    } else if (is("Floating")) {
        StartScenarios::FastForward(kSettleSeconds, false);
        ApplyConsumableEffect(6);
    }
}

// The switch flag must match in both directions, so scenes for a level change never turn up at a
// normal start, nor the reverse. The level name is compared exactly, with case.
bool AppliesTo(const StartScenarios::StartScenario& scenario, const char* level, bool environmentSwitch)
{
    if (scenario.environmentSwitch != environmentSwitch)
        return false;
    return scenario.environment.GetLength() == 0 || std::strcmp(scenario.environment.CStr(), level) == 0;
}

// The weighted choice among the scenarios for the level; -1 for none.
int32_t ChooseFor(const char* level, bool environmentSwitch)
{
    // The two lists run in parallel: PickWeighted answers with a position among the scenarios that
    // apply, and indices turns it back into one in g_scenarios.
    std::vector<int32_t> indices;
    std::vector<int32_t> factors;
    for (size_t i = 0; i < g_scenarios.size(); ++i) {
        if (!AppliesTo(g_scenarios[i], level ? level : "", environmentSwitch))
            continue;
        indices.push_back(static_cast<int32_t>(i));
        factors.push_back(g_scenarios[i].factor);
    }
    // Drawn even when no scenario applies, so each call uses exactly one value of the global
    // random sequence.
    const uint32_t r = static_cast<uint32_t>(TavRandom::GlobalNext());
    const int32_t pick = StartScenarios::PickWeighted(factors, r);
    return pick < 0 ? -1 : indices[static_cast<size_t>(pick)];
}

} // namespace

void StartScenarios::SetFrameTiming(FrameTiming* timing)
{
    g_scenarioTiming = timing;
}

void StartScenarios::Load()
{
    TavDictionary file;
    if (!file.Load(kPath, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        TavDebug::Printf("StartScenarios: %s is missing or not JSON; no scenario is staged", kPath);
        return;
    }
    LoadFrom(file.GetRoot());
}

// Entries are appended in file order, and that order counts: a search by name takes the first
// match. A scenario of factor 0 is never drawn by weight but can still be chosen by its name.
void StartScenarios::LoadFrom(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* list = root ? TavDictionaryEntry::GetEntry(root, "Scenarios", 1) : nullptr;
    if (!list || list->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        StartScenario scenario;
        TavDictionaryUtils::GetString(element, "name", &scenario.name);
        TavDictionaryUtils::GetString(element, "environment", &scenario.environment);
        TavDictionaryUtils::GetInt(element, "factor", &scenario.factor);
        TavDictionaryUtils::GetFloat(element, "skipSeconds", &scenario.skipSeconds);
        TavDictionaryUtils::GetBool(element, "environmentSwitch", &scenario.environmentSwitch);
        g_scenarios.push_back(scenario);
    }
}

void StartScenarios::Clear()
{
    g_scenarios.clear();
}

const std::vector<StartScenarios::StartScenario>& StartScenarios::GetScenarios()
{
    return g_scenarios;
}

void StartScenarios::OnEnterMainGame(NotificationManager& notifications)
{
    TavAppCallback::Add(kTavAppEventEnteredBackground, OnEnterBackground, kAppCallbackPriority);
    TavAppCallback::Add(kTavAppEventEnteringForeground, OnEnterForeground, kAppCallbackPriority);
    notifications.RegisterSituation("situation", OnSituation);
}

// g_backgroundTime is left alone, because PlayStartScenario still has to measure the absence from
// it.
void StartScenarios::OnLeaveMainGame()
{
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnEnterBackground);
    TavAppCallback::Remove(kTavAppEventEnteringForeground, OnEnterForeground);
    g_inBackground = false;
}

void StartScenarios::OnEnterBackground(int32_t, const TavAppCallbackData*)
{
    SubScreenXP::HideAllBoosts();
    g_backgroundTime = GameTime::GetCurrentTime();
    g_inBackground = true;
    // Drops a choice made before the absence, so that a notification or a fresh draw decides what
    // is shown on return.
    g_selected = -1;
}

void StartScenarios::OnEnterForeground(int32_t, const TavAppCallbackData*)
{
    const int64_t now = GameTime::GetCurrentTime();
    const int64_t away = g_backgroundTime;
    // An absence of exactly 129600 seconds still resumes and 129601 restarts. A clock that went
    // backwards tells nothing about the absence, so it restarts too.
    if (now < away || now - away > kRestartSeconds)
        GameManager::RequestRestart();
    else if (g_inBackground)
        GameStates::RequestState(GameStates::kReturnToApp);
    g_inBackground = false;
}

// Neither the level nor the factor is looked at here: the name alone decides. An unknown name
// leaves the selection as it was.
void StartScenarios::OnSituation(const TavDictionaryEntry* data)
{
    const TavDictionaryEntry* gamestate = TavDictionaryUtils::GetObject(data, "gamestate");
    TavStringT situation;
    if (!gamestate || !TavDictionaryUtils::GetString(gamestate, "situation", &situation))
        return;
    for (size_t i = 0; i < g_scenarios.size(); ++i) {
        if (g_scenarios[i].name == situation) {
            g_selected = static_cast<int32_t>(i);
            return;
        }
    }
}

// With factors {2, 3} the sum is 5 and r modulo 6 runs from 0 to 5: 0, 1 and 2 pick index 0, while
// 3, 4 and 5 pick index 1. The index refers to the list passed in, zero entries included.
int32_t StartScenarios::PickWeighted(std::span<const int32_t> factors, uint32_t r)
{
    int64_t sum = 0;
    for (const int32_t factor : factors)
        sum += std::max(factor, 0);
    // The added 1 also keeps the divisor from being 0 when no factor is positive.
    int64_t left = static_cast<int64_t>(r % static_cast<uint64_t>(sum + 1));
    for (size_t i = 0; i < factors.size(); ++i) {
        const int32_t factor = std::max(factors[i], 0);
        // Without this skip a remainder of 0 would pick a leading entry of weight 0.
        if (factor == 0)
            continue;
        left -= factor;
        if (left <= 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t StartScenarios::ChooseStartScenario()
{
    if (g_scenarios.empty())
        return -1;
    // The timer counts for as long as it is in the list. The search below passes over level and
    // factor, since the character is asleep wherever the player returns to.
    if (GameTime::FindEventTimer(kSleepTimerKind, "sleep") != -1) {
        for (size_t i = 0; i < g_scenarios.size(); ++i)
            if (std::strcmp(g_scenarios[i].name.CStr(), "Sleeping") == 0)
                return static_cast<int32_t>(i);
        // Better no scene than a random one that would show a sleeping character awake.
        return -1;
    }
    return ChooseFor(GameWorldSpec::GetCurrentLevelName(), false);
}

void StartScenarios::ChooseEnvironmentSwitchScenario()
{
    // If no scene for a level change fits, the next PlayStartScenario finds nothing selected and
    // an old background time, and so falls back to an ordinary start scene.
    g_backgroundTime = -1;
    g_selected = -1;
    g_selected = ChooseFor(GameWorldSpec::GetCurrentLevelName(), true);
}

int32_t StartScenarios::PlayStartScenario(int32_t showProgress, NotificationManager& notifications,
                                          const PlayerSource& player, const PlayerRoutines& routines,
                                          BalloonWorld& balloons)
{
    const int64_t now = GameTime::GetCurrentTime();
    bool staged = false;
    if (g_selected == -1) {
        // A situation that is due may set g_selected through OnSituation, which is why the
        // selection is tested again below before anything is drawn.
        notifications.ApplyDueSituation(now);
        if (g_selected == -1 && static_cast<float>(now - g_backgroundTime) > kResumeSeconds)
            g_selected = ChooseStartScenario();
    }
    const int32_t selected = g_selected;
    // The index may come from SetSelectedIndex or from before the list was cleared, so it is
    // checked against the list as it is now.
    if (selected >= 0 && static_cast<size_t>(selected) < g_scenarios.size()) {
        // A copy, so that it stays good even if the list changes while the staging runs the world.
        const StartScenario scenario = g_scenarios[static_cast<size_t>(selected)];
        TavDebug::Printf("StartScenarios: staging \"%s\"", scenario.name.CStr());
        MinigameManager::StopActiveMinigame();
        FastForward(kSettleSeconds, false);

        // Up to 4 from the middle in x and 2 in z when the signed random lies between -1 and 1.
        // The braces fix the order of the draws: x first, then z.
        Vec3 p{4.0f * TavRandom::GlobalGetFloatSigned(), 0.01f, 2.0f * TavRandom::GlobalGetFloatSigned()};
        ToNavigationMesh(&p);
        const float r3 = TavRandom::GlobalGetFloatSigned();
        const Quat q = TurnAboutY(r3);
        Teleport(player, p, q);
        // The direction handed to routines that want one, at an angle of pi times r3 in the x-z
        // plane: r3 = 0 gives (1, 0, 0) and 0.5 gives (0, 0, 1).
        const Vec3 f{std::cos(kPi * r3), 0.0f, std::sin(kPi * r3)};

        Stage(player, routines, balloons, scenario.name.CStr(), p, q, f);
        // Balloons dropping in must not have finished their fall.
        if (scenario.skipSeconds > 0.0f && std::strcmp(scenario.name.CStr(), "BalloonDrop") != 0)
            FastForward(scenario.skipSeconds, showProgress != 0);
        staged = true;
    }
    // Cleared even when nothing was staged, so a selection serves one call only.
    g_selected = -1;
    g_backgroundTime = 0;
    g_inBackground = false;
    return staged ? 1 : 0;
}

// Runs in full before it returns. IsFastForwarding is true from the first update to the last, and
// the camera gets its one update after the steps, when the character has reached its place.
void StartScenarios::FastForward(float seconds, bool showProgress)
{
    // A pending single step is put aside and given back at the end, so that it is not lost to
    // these steps.
    const bool singleStep = GameManager::IsSingleStepPending();
    GameManager::SetSingleStep(false);
    g_fastForward = true;

    const float frameStep = ScenarioTiming().FrameStep();
    const float physicsStep = ScenarioTiming().PhysicsStep();
    const int32_t subSteps = ScenarioTiming().SubStepsPerFrame();
    GameManager::UpdatePlacement(frameStep);
    // Counts 60 frames to the second whatever FrameStep answers, so PhysicsStep has to be 1 / (60
    // x sub-steps) for the world to move by the seconds asked: 2 sub-steps and 0.1 s make 12
    // steps.
    const double wanted = static_cast<double>(subSteps) * 60.0 * static_cast<double>(seconds);
    // Bounded: a file's skipSeconds must not stall the start for hours.
    const int32_t steps = wanted > 0.0 ? static_cast<int32_t>(std::min(wanted, 1.0e6)) : 0;
    // Progress runs from 0 to 100 over the steps: with 6 of them it shows 0, 20, 40, 60, 80 and
    // 100. A single step shows 100 at once, which avoids dividing by steps - 1 = 0, and no steps
    // show nothing.
    for (int32_t j = 0; j < steps; ++j) {
        GameManager::StepWorld(physicsStep);
        if (showProgress && steps >= 2)
            ShowProgress(static_cast<int32_t>(static_cast<float>(j) / static_cast<float>(steps - 1) * 100.0f));
        else if (showProgress)
            ShowProgress(100);
    }
    CameraManager::SetMainState(0);
    // The flag is up for this one camera update only.
    CameraManager::SetStateMachineFlag(true);
    CameraManager::Update(frameStep);
    CameraManager::SetStateMachineFlag(false);

    GameManager::SetSingleStep(singleStep);
    g_fastForward = false;
}

bool StartScenarios::IsFastForwarding()
{
    return g_fastForward;
}

int32_t StartScenarios::GetSelectedIndex()
{
    return g_selected;
}

// Not checked here. An index outside the list, other than -1, makes the next PlayStartScenario
// stage nothing and also keeps it from drawing a scene.
void StartScenarios::SetSelectedIndex(int32_t index)
{
    g_selected = index;
}

int64_t StartScenarios::GetBackgroundTime()
{
    return g_backgroundTime;
}

bool StartScenarios::IsInBackground()
{
    return g_inBackground;
}

// The timing given to SetFrameTiming stays in place.
void StartScenarios::Reset()
{
    OnLeaveMainGame();
    g_scenarios.clear();
    g_selected = -1;
    g_backgroundTime = 0;
    g_inBackground = false;
    g_fastForward = false;
}
