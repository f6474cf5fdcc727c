#pragma once

// Paying experience to the player, the fly-ups of gained experience, coins
// and gems, and the level-up: a chain of flow events (the level-up pop-up with
// the level's reward; for a belt level the smoke, the belt ceremony and the
// belt screen; the ultimate suit when the level unlocks it; a final check that
// levels up again while experience remains). Also the handlers of the flow
// events that show the level-up screen and run the chain. Main thread.

#include <cstdint>

class FlowEvent;
class PlayerSource;
class ProfileSource;
class TavStringT;

// Why experience or currency was awarded; reported by name with event 6.
enum ResourceSourceReason : int32_t {
    kReasonDebug = 0,
    kReasonToken = 1,
    kReasonUseObject = 2,
    kReasonLevelUp = 3,
    kReasonBallDeflect = 4,
    kReasonQualityMove = 5,
    kReasonMinigameEnd = 6,
    kReasonQuestReward = 7,
    kReasonAppointmentComplete = 8,
    kReasonHighFive = 9,
    kReasonInvestigatory = 10,
    kReasonPostInitialisation = 11,
    kReasonPostLevelUp = 12,
    kReasonDailySleepReward = 13,
    kReasonCount = 14,
};

namespace ResourceSources {

// What the game above does for the chain, implemented by the program. Left
// as they are: no transition, and a screen of no size.
class Game {
public:
    virtual ~Game() = default;
    // The smoke transition into a scene.
    virtual void StartSmokeTransition() {}
    // The screen's size in pixels for the current orientation.
    virtual void GetScreenSize(float* /*outWidth*/, float* /*outHeight*/) {}
};
// What the game above supplies: its side of the chain (null: the answers
// above), the profile a level-up writes (the score kept, the ultimate suit
// given; null: none) and the player whose Tumbo dusts itself off for the
// mentor's scene (null: none). None owned; each outlives its use.
struct Hooks {
    Game* game = nullptr;
    const ProfileSource* profile = nullptr;
    const PlayerSource* player = nullptr;
};
void SetHooks(const Hooks& hooks);

// Flags of AwardXp.
inline constexpr uint32_t kAwardParticles = 1;
inline constexpr uint32_t kAwardFlyUp = 2;

// Pays experience at a world position (x, y, z; may be null when neither flag
// needs it): the experience (none for 0), the fly-up, the particles and the
// sound as flags and playSound (1) say.
void AwardXp(int32_t amount, int32_t reason, const float* position, uint32_t flags, int32_t playSound);
// The fly-up of a gain at a world position; 0 when the point is not in front
// of the camera.
int32_t ShowCurrencyFlyUp(const float* position, int32_t amount, const char* currency);
int32_t ShowCoinsFlyUp(const float* position, int32_t amount);
int32_t ShowGemsFlyUp(const float* position, int32_t amount);
// The reason's name, spelt as the reports expect ("BallDelfect" and
// "AppoinmentComplete" included); reason is 0-13 (asserted).
const TavStringT& GetReasonName(int32_t reason);
// One level-up when the experience reaches a higher level.
void CheckForLevelUp(int32_t reason);
// Raises the level by one and queues the chain.
void LevelUp(int32_t reason);
bool IsUltimateSuitLevel(int32_t level);

// The flow-event handlers.
void StartLevelUp(FlowEvent* event, void* userData);
void ResumeLevelUp(FlowEvent* event, void* userData);
void InterruptLevelUp(FlowEvent* event, void* userData);
void FinishLevelUp(FlowEvent* event, void* userData);
void StartSessionEnd(FlowEvent* event, void* userData);
void ResumeSessionEnd(FlowEvent* event, void* userData);
void InterruptSessionEnd(FlowEvent* event, void* userData);
void FinishSessionEnd(FlowEvent* event, void* userData);
void StartMastered(FlowEvent* event, void* userData);
void ResumeMastered(FlowEvent* event, void* userData);
void InterruptMastered(FlowEvent* event, void* userData);
void FinishMastered(FlowEvent* event, void* userData);
void StartEnvironment(FlowEvent* event, void* userData);
void ResumeEnvironment(FlowEvent* event, void* userData);
void InterruptEnvironment(FlowEvent* event, void* userData);
void FinishEnvironment(FlowEvent* event, void* userData);
// Every level-up screen kind: finished once the screen is not shown.
bool IsLevelUpScreenFinished(FlowEvent* event, void* userData);
void StartSmoke(FlowEvent* event, void* userData);
void StartMentor(FlowEvent* event, void* userData);
void StartUltimateSuit(FlowEvent* event, void* userData);
void StartPostInitialisationCheck(FlowEvent* event, void* userData);
void StartPostLevelUpCheck(FlowEvent* event, void* userData);

} // namespace ResourceSources
