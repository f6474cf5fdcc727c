/*
 * Pays experience, draws the fly-ups of gains, and turns enough experience into a new level by
 * queueing flow events, many of whose handlers also live here. CheckForLevelUp compares the stored
 * level with the computed one; LevelUp raises it by exactly one, stores the new level and
 * experience, and only then queues the screens. The last event it queues is another check, so
 * several levels gained at once are played one after another. The pop-up handlers come in start,
 * resume, interrupt and finish forms that keep the pop-up's sound and the music fade in step, and
 * they read their arguments from userData on each call. The only state shared between calls here
 * is g_hooks, whose members may all be null.
 */
#include "Quests/ResourceSources.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"
#include "Audio/NamedSounds.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/TumboCustomBehaviour.h"
#include "CharacterUniform.h"
#include "Currency/CurrencyManager.h"
#include "Customisation.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameCenter.h"
#include "GameEvents.h"
#include "GameStates.h"
#include "HudLink.h"
#include "InventoryManager.h"
#include "MentorScene/MentorSceneManager.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "Quests/LevelUpScreenLink.h"
#include "ShoppingInventory.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavSoundMusic.h"
#include "TavString.h"
#include "PlayerSource.h"
#include "Timer/TimerManager.h"
#include "TrainingProgressionData.h"
#include "UnlockManager.h"
#include "UserProfile.h"
#include "VFX/RenderParticle.h"
#include "VariationTracker.h"

#include <string>

namespace {

// LevelUp sends 6 before it changes anything in Progression and 7 once both the level and the
// remaining experience are stored.
constexpr int32_t kEventLevelUpBegins = 6;
constexpr int32_t kEventLevelUpdated = 7;
constexpr int32_t kEventSceneStarts = 9;
constexpr int32_t kLevelUpSceneState = 3;
constexpr int32_t kAwardParticleEffect = 6;
constexpr float kFadeSeconds = 0.5f;
constexpr int32_t kFadeOut = 1;
constexpr int32_t kFadeIn = 0;

// Spelt as the reports and the analytics that read them expect.
constexpr const char* kReasonNames[kReasonCount] = {
    "Debug",
    "Token",
    "UseObject",
    "LevelUp",
    "BallDelfect",
    "QualityMove",
    "MinigameEnd",
    "QuestReward",
    "AppoinmentComplete",
    "HighFive",
    "Investigatory",
    "PostInitialisation",
    "PostLevelUp",
    "DailySleepReward",
};

// All null until SetHooks runs; each use below tests its member first, so a call made earlier
// still works with less effect.
ResourceSources::Hooks g_hooks;

// Asked anew for each write, so no profile pointer is kept here between calls. On null LevelUp
// skips the profile writes, but the level still rises.
UserProfile* LevelUpProfile()
{
    return g_hooks.profile ? g_hooks.profile->Current() : nullptr;
}

void FadeOut(const char* category)
{
    AudioCategories::FadeCategory(category, kFadeOut, kFadeSeconds);
}

// Undoes FadeOut("music") when a pop-up ends or is interrupted. The mute is lifted as well, since
// it is set apart from the category's fade.
void FadeInMusic()
{
    AudioCategories::FadeCategory("music", kFadeIn, kFadeSeconds);
    TavSoundMusic::SetMute(false);
}

// The pop-up sound of the kinds with a string payload (mastered: a fixed
// one; environment: the environment's own event).
const char* TextOf(void* userData)
{
    // The cast is unchecked, so use this only for events whose payload is a TavStringT. The text
    // still belongs to the payload and must not be kept after it; a null payload reads as "".
    return userData ? static_cast<const TavStringT*>(userData)->CStr() : "";
}

// The defaults stand for whatever the event did not carry: level -1, no type, quantity 0.
struct LevelUpPayload {
    int32_t level = -1;
    std::string type;
    int32_t quantity = 0;
};

// Reads each key on its own, so one that is missing or of another type leaves only its own
// default. A payload with level 5 and type "coins" but no quantity gives 5, "coins", 0.
LevelUpPayload ReadLevelUp(void* userData)
{
    LevelUpPayload payload;
    const TavDictionary* dictionary = static_cast<const TavDictionary*>(userData);
    if (!dictionary)
        return payload;
    const TavDictionaryEntry* root = dictionary->GetRoot();
    if (const TavDictionaryEntry* level = TavDictionaryEntry::GetEntry(root, "level", 1);
        level && level->type == kTavDictionaryInt)
        payload.level = static_cast<int32_t>(level->intValue);
    if (const TavDictionaryEntry* type = TavDictionaryEntry::GetEntry(root, "type", 1);
        type && type->type == kTavDictionaryString) {
        // The text is copied into the payload because this string ends with the block.
        TavStringT text;
        TavDictionaryEntry::GetString(type, &text);
        payload.type = text.CStr();
    }
    if (const TavDictionaryEntry* quantity = TavDictionaryEntry::GetEntry(root, "quantity", 1);
        quantity && quantity->type == kTavDictionaryInt)
        payload.quantity = static_cast<int32_t>(quantity->intValue);
    return payload;
}

// Nothing records that the session-end sound was started. The start, interrupt and finish handlers
// each ask this again, so the item's session count has to stay the same between them for the sound
// to be paused and stopped.
bool SessionReached(const char* item)
{
    return UnlockManager::UnlockTrainingSessionItems(item, TrainingProgressionData::GetSessionCount(item)) == 1;
}

// Shows what a finished session brought. If it reached an unlock, or the event is resumed, the
// full screen is shown; otherwise, while unlocks remain, only a star marks the progress. With
// everything unlocked and nothing newly reached, it shows nothing.
void SessionEndStep(const char* item, bool resumed)
{
    const int32_t count = TrainingProgressionData::GetSessionCount(item);
    const bool reached = UnlockManager::UnlockTrainingSessionItems(item, count) == 1;
    const int32_t unlocked = HudLink::InventoryCountUnlocks(item, 0);
    const int32_t total = HudLink::InventoryCountUnlocks(item, 1);
    if (reached || resumed) {
        LevelUpScreenLink::ShowSessionEnd(item, count, resumed);
        // Equal counts mean the item has nothing left to unlock, so the mastered pop-up is queued
        // as an event of its own behind this one.
        if (unlocked == total) {
            TavStringT name(item);
            FlowManager::QueueEvent(FlowEvents::CreateMasteredEvent(name));
        }
        VariationTracker::QueueHighFiveInRange(5, Progression::GetLevel());
    } else if (unlocked < total) {
        // The star runs from the progress before this session to the progress after it: with a
        // count of 4, from the value at 3 to the value at 4.
        HudLink::CreateStar(HudLink::InventoryUnlockProgress(item, count - 1),
                                          HudLink::InventoryUnlockProgress(item, count));
    }
}

// Writes the outputs only on success, so callers must test the result before using them. A null
// position counts as a failure, which lets callers pass theirs on unchecked.
bool Project(const float* position, float* outX, float* outY)
{
    if (!position)
        return false;
    float width = 0.0f;
    float height = 0.0f;
    if (g_hooks.game)
        g_hooks.game->GetScreenSize(&width, &height);
    Vector4 pixels;
    // The fourth component of 1 makes this a point rather than a direction, so the camera's own
    // position counts in the projection.
    if (!CameraUtilities::WorldToScreenPixels(CameraUtilities::GetMainCamera(),
                                              Vector4(position[0], position[1], position[2], 1.0f), width, height,
                                              &pixels))
        return false;
    *outX = pixels.x;
    *outY = pixels.y;
    return true;
}

} // namespace

namespace ResourceSources {

void SetHooks(const Hooks& hooks)
{
    // Replaces all three members together; one left out of the new hooks goes back to null.
    g_hooks = hooks;
}

// The steps are independent: the experience is paid first, and a missing position or a point that
// cannot be projected costs only the effects. No level check is made here, so CheckForLevelUp is a
// separate call.
void AwardXp(int32_t amount, int32_t reason, const float* position, uint32_t flags, int32_t playSound)
{
    // Experience earned by play takes the running XP boost, so the potion the
    // shop sells ("half as much experience again") adds what it promises; the
    // fly-up shows what was added.
    if (amount != 0) {
        // AddXp takes the player by reference, so without a hooked player the shared None object
        // stands in.
        const PlayerSource& player = g_hooks.player ? *g_hooks.player : PlayerSource::None();
        // If 10 is asked for and AddXp reports 15, the fly-up shows 15. A report of 0 leaves the
        // requested 10 on display.
        if (const int32_t added = Progression::AddXp(amount, 1, reason, player))
            amount = added;
    }
    float x = 0.0f;
    float y = 0.0f;
    // The flags are bits, so 3 asks for both effects. The flag is tested before the projection,
    // which spares the camera work when no fly-up is wanted.
    if ((flags & kAwardFlyUp) && Project(position, &x, &y))
        HudLink::ShowGain(x, y, amount, "xp");
    if ((flags & kAwardParticles) && position) {
        const float point[4] = {position[0], position[1], position[2], 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        GameRenderParticle::Emit(kAwardParticleEffect, white, point, 1.0f, 4.0f, true);
    }
    if (playSound == 1)
        NamedSounds::Play("DUSTINSTANCES");
}

int32_t ShowCurrencyFlyUp(const float* position, int32_t amount, const char* currency)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!Project(position, &x, &y))
        return 0;
    HudLink::ShowGain(x, y, amount, currency);
    return 1;
}

int32_t ShowCoinsFlyUp(const float* position, int32_t amount)
{
    return ShowCurrencyFlyUp(position, amount, "coins");
}

// The currency key is the singular "gem", unlike "coins"; it reaches ShowGain as written.
int32_t ShowGemsFlyUp(const float* position, int32_t amount)
{
    return ShowCurrencyFlyUp(position, amount, "gem");
}

// The names are converted once, on the first call, and kept for the whole run, so the returned
// reference stays valid. Should the assertion let a bad reason through, it is reported as entry 0:
// 14 gives "Debug".
const TavStringT& GetReasonName(int32_t reason)
{
    static const TavStringT* const names = [] {
        static TavStringT table[kReasonCount];
        for (int32_t i = 0; i < kReasonCount; ++i)
            table[i] = TavStringT(kReasonNames[i]);
        return table;
    }();
    TAV_ASSERT(reason >= 0 && reason < kReasonCount, "award reason out of range");
    return names[reason >= 0 && reason < kReasonCount ? reason : 0];
}

// Goes up one level even when the experience is worth more. At level 3 with a computed level of 5
// this call leads to 4, and the check queued by LevelUp takes the next step.
void CheckForLevelUp(int32_t reason)
{
    if (Progression::GetLevel() < Progression::ComputeLevel())
        LevelUp(reason);
}

bool IsUltimateSuitLevel(int32_t level)
{
    const TavStringT& suit = Customisation::GetUltimateSuitId();
    if (suit.IsEmpty())
        return false;
    const ShoppingItem* item = ShoppingInventory::GetItem(suit.CStr());
    // An exact match, not "at least": the suit belongs to the one level that first unlocks it, so
    // later level-ups do not give it again.
    return item && item->GetFirstIndexUnlockLevel() == level;
}

// Does not test whether the experience suffices; CheckForLevelUp does that before calling. The
// order in which events are queued below is the order of the chain, so a new step has to be placed
// with care.
void LevelUp(int32_t reason)
{
    // Level and experience are both read before anything is written, because the cost and the
    // reward below are looked up by the old level.
    const int32_t level = Progression::GetLevel();
    const int32_t xp = Progression::GetXp();
    const int32_t next = level + 1;

    // The score is kept; it leaves the device only when the player agreed.
    if (UserProfile* profile = LevelUpProfile())
        profile->social->SetLastSocialAction(next);
    if (SocialNetworkingManager::IsScorePublishingAllowed())
        SocialNetworkingManager::PublishScore();
    SocialNetworkingManager::ClearUnlockCache();

    GameEventString name(GetReasonName(reason));
    GameEvents::Broadcast1(kEventLevelUpBegins, &name);

    const std::vector<int32_t>& table = Progression::LevelTable();
    // The table is indexed by the level being left. At level 3 with 120 experience and a cost of
    // 100 in entry 3, the player arrives at level 4 with 20. A level outside the table costs 0 and
    // keeps all the experience.
    const int32_t needed =
        level >= 0 && static_cast<size_t>(level) < table.size() ? table[static_cast<size_t>(level)] : 0;
    Progression::SetLevel(next);
    Progression::SetXp(xp - needed);
    GameEvents::Broadcast(kEventLevelUpdated, nullptr, 0);
    GameCenter::CheckProgressionAchievements(next, 1, 1);
    if (TimerManager* timers = UserProfile::GetTimerManager())
        timers->ResetTrainingTimeAtLevel();

    // Also indexed by the old level, so entry 0 is the reward for reaching level 1, and going from
    // 3 to 4 reads entry 3.
    const std::vector<CurrencyManager::LevelReward>& rewards = CurrencyManager::LevelRewards();
    if (level >= 0 && static_cast<size_t>(level) < rewards.size()) {
        const CurrencyManager::LevelReward& reward = rewards[static_cast<size_t>(level)];
        // The event only tells the screen what to show. The reward itself is recorded as pending
        // by the next call, with its unit value, which the event does not carry.
        FlowManager::QueueEvent(FlowEvents::CreateLevelUpEvent(next, TavStringT(reward.type.c_str()), reward.quantity));
        Progression::AddPendingReward(reward.type.c_str(), reward.quantity, reward.unitValue);
    } else {
        TavDebug::Printf("ResourceSources: no level reward for level %d (the reward table has %zu entries)", next,
                         rewards.size());
        // A level without a table entry still gets its pop-up, with an empty type and quantity 0,
        // and adds no pending reward.
        FlowManager::QueueEvent(FlowEvents::CreateLevelUpEvent(next, TavStringT(""), 0));
    }

    UniformColour belt;
    // Used as the test for a belt level; the colour itself is not needed here. The high-five range
    // differs too: 4 with a new belt, 3 without.
    if (Customisation::GetBeltColour(next, belt, nullptr, 0)) {
        FlowManager::QueueEvent(FlowEvents::CreateSmokeEvent());
        FlowManager::QueueEvent(FlowEvents::CreateMentorEvent(0.05f));
        FlowManager::QueueEvent(FlowEvents::CreateBeltScreenEvent());
        VariationTracker::QueueHighFiveInRange(4, next);
    } else {
        VariationTracker::QueueHighFiveInRange(3, next);
    }

    const TavStringT& suit = Customisation::GetUltimateSuitId();
    // The suit enters the inventory now, while StartUltimateSuit later changes only what the
    // character wears. Without a profile the item is skipped but both events are still queued.
    if (IsUltimateSuitLevel(next) && !suit.IsEmpty()) {
        if (UserProfile* profile = LevelUpProfile())
            profile->inventory->AddItemToInventory(suit, 1, 1);
        FlowManager::QueueEvent(FlowEvents::CreateUltimateSuitEvent());
        FlowManager::QueueEvent(FlowEvents::CreatePictureEvent(TavStringT("picturesuit")));
    }
    // Queued last, so that a further level-up adds its chain after this one's pop-ups and does not
    // mix with them.
    FlowManager::QueueEvent(FlowEvents::CreatePostLevelUpLevelUpCheckEvent());
    // The new level and its reward, still to be granted, are kept at once.
    ProfileSync::RequestSave();
}

// The final false marks a first showing. The sound started here is the one InterruptLevelUp pauses
// and FinishLevelUp stops, so all four handlers must use the same name.
void StartLevelUp(FlowEvent*, void* userData)
{
    const LevelUpPayload payload = ReadLevelUp(userData);
    LevelUpScreenLink::ShowLevelUp(payload.type.c_str(), payload.quantity, 1, payload.level, false);
    FadeOut("music");
    NamedSounds::Start("LevelUpPopup");
}

// Rebuilds the screen from the payload, as nothing was kept from the first showing. The sound is
// unpaused, not started, so it continues instead of beginning again.
void ResumeLevelUp(FlowEvent*, void* userData)
{
    const LevelUpPayload payload = ReadLevelUp(userData);
    LevelUpScreenLink::ShowLevelUp(payload.type.c_str(), payload.quantity, 1, payload.level, true);
    FadeOut("music");
    NamedSounds::SetPaused("LevelUpPopup", false);
}

// The sound is paused, not stopped, so that ResumeLevelUp has something to continue; the music
// comes back in the meantime.
void InterruptLevelUp(FlowEvent*, void*)
{
    NamedSounds::SetPaused("LevelUpPopup", true);
    FadeInMusic();
}

void FinishLevelUp(FlowEvent*, void*)
{
    NamedSounds::Stop("LevelUpPopup");
    FadeInMusic();
}

void StartSessionEnd(FlowEvent*, void* userData)
{
    const char* item = TextOf(userData);
    SessionEndStep(item, false);
    // A session that only drew a star has no pop-up, so it neither starts the sound nor fades the
    // music.
    if (SessionReached(item)) {
        FadeOut("music");
        NamedSounds::Start("NewMovePopup");
    }
}

void ResumeSessionEnd(FlowEvent*, void* userData)
{
    const char* item = TextOf(userData);
    // A resumed event shows the screen whether or not an unlock was reached, but the sound and the
    // fade still depend on the test below.
    SessionEndStep(item, true);
    if (SessionReached(item)) {
        FadeOut("music");
        NamedSounds::SetPaused("NewMovePopup", false);
    }
}

void InterruptSessionEnd(FlowEvent*, void* userData)
{
    // The same test as at the start, so music that was never faded out is left alone.
    if (SessionReached(TextOf(userData))) {
        NamedSounds::SetPaused("NewMovePopup", true);
        FadeInMusic();
    }
}

void FinishSessionEnd(FlowEvent*, void* userData)
{
    if (SessionReached(TextOf(userData))) {
        NamedSounds::Stop("NewMovePopup");
        FadeInMusic();
    }
}

void StartMastered(FlowEvent*, void* userData)
{
    LevelUpScreenLink::ShowMastered(TextOf(userData), false);
    FadeOut("music");
    NamedSounds::Start("MasteredPopup");
}

void ResumeMastered(FlowEvent*, void* userData)
{
    LevelUpScreenLink::ShowMastered(TextOf(userData), true);
    FadeOut("music");
    NamedSounds::SetPaused("MasteredPopup", false);
}

void InterruptMastered(FlowEvent*, void*)
{
    NamedSounds::SetPaused("MasteredPopup", true);
    FadeInMusic();
}

void FinishMastered(FlowEvent*, void*)
{
    NamedSounds::Stop("MasteredPopup");
    FadeInMusic();
}

// The payload text serves both as the screen's argument and as the sound's name. All four
// environment handlers therefore need the same payload, or they would pause or stop a sound other
// than the one started here.
void StartEnvironment(FlowEvent*, void* userData)
{
    LevelUpScreenLink::ShowEnvironment(TextOf(userData), false);
    FadeOut("music");
    NamedSounds::Start(TextOf(userData));
}

void ResumeEnvironment(FlowEvent*, void* userData)
{
    LevelUpScreenLink::ShowEnvironment(TextOf(userData), true);
    FadeOut("music");
    NamedSounds::SetPaused(TextOf(userData), false);
}

void InterruptEnvironment(FlowEvent*, void* userData)
{
    NamedSounds::SetPaused(TextOf(userData), true);
    FadeInMusic();
}

void FinishEnvironment(FlowEvent*, void* userData)
{
    NamedSounds::Stop(TextOf(userData));
    FadeInMusic();
}

bool IsLevelUpScreenFinished(FlowEvent*, void*)
{
    return !LevelUpScreenLink::IsShown();
}

void StartSmoke(FlowEvent*, void*)
{
    // Without a hooked game there is no transition, but the sounds below fade all the same.
    if (g_hooks.game)
        g_hooks.game->StartSmokeTransition();
    // The UI keeps its sounds through the transition.
    for (const char* category : {"ambience", "music", "SFX", "VO_Tumbo"})
        FadeOut(category);
}

void StartMentor(FlowEvent*, void*)
{
    GameEvents::Broadcast(kEventSceneStarts, nullptr, 0);
    // Set before the state is requested, so the ceremony mode is already in place when the state
    // begins.
    MentorSceneManager::SetCeremonyMode(1);
    GameStates::RequestState(kLevelUpSceneState);
    if (g_hooks.player)
        g_hooks.player->BroadcastRequest("DustOff");
    HudLink::InventoryEndInteractiveMode();
    HudLink::CloseCollectPanel();
    AudioManager::RefreshProjects();
}

// Dresses the player's character and then plays the animation. The two lookups are independent, so
// a missing uniform or behaviour drops only its own half; with no suit configured nothing happens.
void StartUltimateSuit(FlowEvent*, void*)
{
    const TavStringT& suit = Customisation::GetUltimateSuitId();
    if (suit.IsEmpty())
        return;
    if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
        uniform->RequestOutfit(Customisation::GetOutfitIndex(suit), true, false, 2);
    if (TumboCustomBehaviour* behaviour = TumboCustomBehaviour::OfPlayer())
        behaviour->PlayAnimation(1, 0.0f, 0);
}

// Catches experience that is already enough for a higher level when the game starts. Only the
// reported reason differs from the check after a level-up.
void StartPostInitialisationCheck(FlowEvent*, void*)
{
    CheckForLevelUp(kReasonPostInitialisation);
}

// Closes the loop: LevelUp queues this check, and the chain ends when CheckForLevelUp finds no
// higher level.
void StartPostLevelUpCheck(FlowEvent*, void*)
{
    CheckForLevelUp(kReasonPostLevelUp);
}

} // namespace ResourceSources
