/*
 * Requests owned here are started in one call and polled later: Update looks at the state of the
 * sign-in, the achievement list and the report slots once per call and resets those that have
 * ended. A sign-in, whether from the login request or from a queued event, hands the player on and
 * loads the achievement list, which is then compared with the profile. The progress checks turn
 * table entries into percentages, store higher ones in the profile and only then report them. All
 * of it shares one State, and reports go out only between Initialise and Deinitialise, while the
 * slots exist.
 */
#include "GameCenter.h"

#include "GameCenterData.h"
#include "GameEvents.h"
#include "TavDictionaryUtils.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavGameCenter.h"
#include "TavSvcs.h"
#include "TavSvcsUsers.h"

#include <cstring>
#include <memory>

namespace {

// The request objects live here because their answers are read in later calls to Update, so they
// must outlast the call that starts them. The slots are null before Initialise and after
// Deinitialise, and the code that uses them checks for that.
struct State {
    GameCenterGame* game = nullptr;
    bool loggedIn = false;
    TavGameCenterAuthRequest login;
    TavGameCenterAchievementList list;
    std::unique_ptr<TavGameCenterAchievementRequest[]> slots;
};

// Built on first use, so SetGame may be called before Initialise.
State& S()
{
    static State state;
    return state;
}

// Looks the game up at each call, so SetGame takes effect at once. With no game set, a plain
// GameCenterGame gives the default answers.
GameCenterGame& CenterGame()
{
    static GameCenterGame none;
    return S().game ? *S().game : none;
}

bool IsConnected()
{
    return CenterGame().IsServicesConnected();
}

// The last idle slot carries the report; with none idle it is dropped (the
// profile keeps the percentage for the next sign-in).
void Report(const TavStringT& identifier, float percent)
{
    if (!S().slots)
        return;
    TavGameCenterAchievementRequest* free = nullptr;
    // The loop does not stop at the first idle slot, so with all 50 idle the first report takes
    // slot 49 and the next one slot 48.
    for (int32_t i = 0; i < GameCenter::kReportSlots; ++i)
        if (S().slots[i].GetState() == 0)
            free = &S().slots[i];
    if (free)
        TavGameCenter::ReportAchievement(*free, identifier, percent);
}

// Gives done / needed as a percentage from 0 to 100: 4 of 9 gives 44.44, and 30 of 25 is capped at
// 100. Callers skip a needed value that would make the divisor zero.
float Percentage(float done, float needed)
{
    const float fraction = done / needed;
    // Written as a negated comparison so that a NaN gives 0 as well as a negative fraction.
    if (!(fraction > 0.0f))
        return 0.0f;
    if (fraction > 1.0f)
        return 100.0f;
    return fraction * 100.0f;
}

// Shared by both sign-in paths. The user is handed over before the event is broadcast, so
// listeners run with the player already set.
void OnPlayerAuthenticated(const TavStringT& playerId, const TavStringT& alias)
{
    TavSvcsUser user;
    user.id = playerId;
    user.name = alias;
    user.source = 3;
    CenterGame().SetActiveUser(user);
    GameEvents::Broadcast(GameCenter::kSignedInEvent, nullptr, 0);
    TavGameCenter::LoadAchievements(S().list);
}

// Acts on the login request's answer and then resets it, so that one answer is handled once and
// not again in the next frame. States not listed are left to run on.
void UpdateLogin()
{
    TavGameCenterAuthRequest& login = S().login;
    switch (login.GetState()) {
    case 1:
        S().loggedIn = false;
        login.Reset();
        TavGameCenter::PresentViewController();
        break;
    case 3:
        S().loggedIn = false;
        login.Reset();
        break;
    case 5:
        // The id and alias are read out of the request, so this must come before its Reset.
        OnPlayerAuthenticated(login.GetPlayerId(), login.GetAlias());
        S().loggedIn = true;
        login.Reset();
        break;
    default:
        break;
    }
}

// Reports each stored percentage that is higher than the one in the list. False means that nothing
// was compared, because the list is not ready or there is no profile; Update then keeps the list
// and tries again in its next call.
bool SyncAchievements(const TavGameCenterAchievementList& list)
{
    if (list.GetState() != 2 && list.GetState() != 5)
        return false;
    GameCenterProgress* progress = UserProfile::GetGameCenterProgress();
    if (!progress)
        return false;
    // The profile's progress is saved into a temporary dictionary so that its entries can be
    // walked; the name of each entry is the achievement identifier.
    TavDictionary saved;
    progress->Save(saved.GetRoot());
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(saved.GetRoot(), "GAME_CENTER_DATA", 1);
    const TavDictionaryEntry* achievements = data ? TavDictionaryEntry::GetEntry(data, "ACHIEVEMENTS", 1) : nullptr;
    for (const TavDictionaryEntry* node = achievements ? TavDictionaryEntry::GetEntryByIndex(achievements, 0) : nullptr;
         node; node = TavDictionaryEntry::GetNext(node)) {
        float stored = 0.0f;
        if (!TavDictionaryUtils::GetFloat(node, "PROGRESSION", &stored))
            continue;
        // With 70 stored and 50 in the list a report goes out; with 20 on both sides none does.
        if (stored > TavGameCenterAchievementList::FindAchievement(list, node->name))
            Report(node->name, stored);
    }
    return true;
}

} // namespace

void GameCenter::SetGame(GameCenterGame* game)
{
    S().game = game;
}

// The slots are made even where Game Center is not supported. The sign-in started here is answered
// later, through Update.
void GameCenter::Initialise()
{
    TavGameCenter::Initialise();
    if (TavGameCenter::IsSupported(TavGameCenter::kGameCenter))
        TavGameCenter::Authenticate(S().login);
    S().slots = std::make_unique<TavGameCenterAchievementRequest[]>(kReportSlots);
}

// The requests are reset before TavGameCenter is shut down. With the slots gone, Report does
// nothing, while percentages can still be stored in the profile.
void GameCenter::Deinitialise()
{
    S().list.Reset();
    S().login.Reset();
    S().loggedIn = false;
    S().slots.reset();
    TavGameCenter::Deinitialise();
}

void GameCenter::Update()
{
    if (!TavGameCenter::IsSupported(TavGameCenter::kGameCenter))
        return;
    // State 0 means that no sign-in is waiting to be handled.
    if (S().login.GetState() != 0)
        UpdateLogin();
    TavGameCenterAchievementList& list = S().list;
    switch (list.GetState()) {
    case 3:
    case 6:
        list.Reset();
        break;
    case 2:
    case 5:
        // While the services are not connected the list keeps its state, so the comparison happens
        // in the first call after the connection is there.
        if (IsConnected() && SyncAchievements(list))
            list.Reset();
        break;
    default:
        break;
    }
    // Returns ended reports to idle. This runs after the list comparison, so a slot freed here can
    // carry a report made after this point, not one made by that comparison.
    if (S().slots)
        for (int32_t i = 0; i < kReportSlots; ++i) {
            const int32_t state = S().slots[i].GetState();
            if (state == 2 || state == 3 || state == 5 || state == 6)
                S().slots[i].Reset();
        }
    // Takes at most one event per call; further ones wait for the next frame.
    TavGameCenterEvent event;
    if (TavGameCenter::GetNextEvent(event) && (event.type == 1 || event.type == 2) && event.status == 4) {
        S().loggedIn = true;
        OnPlayerAuthenticated(event.GetPlayerId(), event.GetAlias());
    }
}

void GameCenter::ShowGameCenterOrPopup()
{
    const auto popup = [](const char* name, const char* body) {
        CenterGame().QueuePopup(name, "TXT_GAME_CENTER_TITLE", body);
    };
    // The version is tested before the sign-in, so a signed-in player on an older system still
    // gets the pop-up that says it is not supported.
    if (!TavGameCenter::IsSupported(TavGameCenter::kVersion6))
        popup("popup_gc_notsupported", "TXT_GAMECENTRE_NOT_SUPPORTED");
    else if (S().loggedIn)
        TavGameCenter::ShowGameCenterView();
    else
        popup("popup_gc", "TXT_GAME_CENTER_LOGIN_MESSAGE");
}

bool GameCenter::SetAchievementProgress(const TavStringT& identifier, float percent, bool reportPartial,
                                        bool reportComplete)
{
    GameCenterProgress* progress = UserProfile::GetGameCenterProgress();
    // The negated comparison refuses an equal or lower percentage and also a NaN, so a stored
    // value never falls through this method.
    if (!progress || !(percent > progress->GetValue(identifier)))
        return false;
    // Stored before reporting, so progress whose report is switched off or finds no idle slot is
    // still there to compare after a later sign-in. The result is true in those cases too.
    progress->SetValue(identifier, percent);
    if ((percent < 100.0f && reportPartial) || (percent >= 100.0f && reportComplete))
        Report(identifier, percent);
    return true;
}

// Level 1 counts as no progress, so both the level and the target are lowered by one. For a target
// of 10, level 5 gives 4 / 9 or 44.44, and level 10 or above gives 100.
void GameCenter::CheckProgressionAchievements(int32_t level, bool reportPartial, bool reportComplete)
{
    const TavDictionaryEntry* array = GameCenterData::GetProgressionAchievements();
    for (const TavDictionaryEntry* element = array ? TavDictionaryEntry::GetEntryByIndex(array, 0) : nullptr;
         element; element = TavDictionaryEntry::GetNext(element)) {
        int32_t needed = 0;
        TavStringT id;
        // A target of 1 or less is skipped, since needed - 1 would be zero or negative as the
        // divisor.
        if (!TavDictionaryUtils::GetInt(element, "LEVEL", &needed) || needed <= 1 ||
            !TavDictionaryUtils::GetString(element, "ID", &id))
            continue;
        const float percent = Percentage(static_cast<float>(level - 1), static_cast<float>(needed - 1));
        SetAchievementProgress(id, percent, reportPartial, reportComplete);
    }
}

void GameCenter::CheckTrainingAchievements(const char* group, int32_t moves, bool reportPartial, bool reportComplete)
{
    const TavDictionaryEntry* array = GameCenterData::GetTrainingAchievements();
    for (const TavDictionaryEntry* element = array ? TavDictionaryEntry::GetEntryByIndex(array, 0) : nullptr;
         element; element = TavDictionaryEntry::GetNext(element)) {
        TavStringT elementGroup;
        int32_t needed = 0;
        TavStringT id;
        // A null group matches no element. The count must be above zero because it is the divisor:
        // 5 moves of 25 give 20.
        if (!group || !TavDictionaryUtils::GetString(element, "GROUP", &elementGroup) ||
            std::strcmp(elementGroup.CStr(), group) != 0 ||
            !TavDictionaryUtils::GetInt(element, "NUM_SUCCESSFUL_MOVES", &needed) || needed <= 0 ||
            !TavDictionaryUtils::GetString(element, "ID", &id))
            continue;
        SetAchievementProgress(id, Percentage(static_cast<float>(moves), static_cast<float>(needed)), reportPartial,
                               reportComplete);
    }
}

// Sends what the profile already holds for the group and changes nothing in it, so progress stored
// earlier with reportPartial off can go out in one report.
void GameCenter::ReportAchievementProgress(const char* group, bool reportComplete)
{
    GameCenterProgress* progress = UserProfile::GetGameCenterProgress();
    const TavDictionaryEntry* array = GameCenterData::GetTrainingAchievements();
    if (!progress || !group || !array || !TavDictionaryEntry::GetEntryByIndex(array, 0))
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        TavStringT elementGroup;
        TavStringT id;
        if (!TavDictionaryUtils::GetString(element, "GROUP", &elementGroup) ||
            std::strcmp(elementGroup.CStr(), group) != 0 || !TavDictionaryUtils::GetString(element, "ID", &id))
            continue;
        const float stored = progress->GetValue(id);
        // Zero is not worth a report, and a finished achievement is sent again only when
        // reportComplete asks for it.
        if (stored > 0.0f && (stored < 100.0f || reportComplete))
            Report(id, stored);
    }
}

bool GameCenter::IsLoggedIn()
{
    return S().loggedIn;
}

int32_t GameCenter::CountBusySlots()
{
    int32_t busy = 0;
    if (S().slots)
        for (int32_t i = 0; i < kReportSlots; ++i)
            busy += S().slots[i].GetState() != 0 ? 1 : 0;
    return busy;
}
