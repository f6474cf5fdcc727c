/*
 * Runs the quests through their life: loaded from the game's data, activated one at a time from
 * the current term, completed, and then collected for their rewards. One State object owns every
 * quest and term, while the player's QuestProgress holds the current term and the active, complete
 * and resolved lists, which only point into that state. Those lists must therefore be emptied
 * before quests are deleted. Update moves finished quests from active to complete, and
 * ResolveQuest pays them and moves them to resolved. Initialise must come first; before it, and
 * while there is no profile, the calls do nothing or return empty results.
 */
#include "Quests/QuestManager.h"

#include "Quests/Quest.h"
#include "Quests/QuestTerm.h"

#include "Breadcrumbs.h"
#include "CameraManager.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameMetadata.h"
#include "Minigames/MinigameManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "QuestProgress.h"
#include "SubScreenQuests.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Acts 1 to 6 sit in sections 3 to 8, one after another; LoadTermData computes the section as 3 +
// act - 1.
constexpr int32_t kFirstActSection = 3;
constexpr int32_t kActCount = 6;
constexpr int32_t kTermSection = 9;
constexpr float kIdleReminderSeconds = 10.0f;

// Owns the quests and terms. The three sources are borrowed, and start at their None() objects so
// that they can be dereferenced without a null test.
struct State {
    std::vector<Quest*> quests;
    std::vector<QuestTerm*> terms;
    // While set, Update does nothing beyond choosing the first term: no quest runs and no pause
    // counts down. Starting a term sets it, and SetHold(false) lets play go on.
    bool hold = false;
    // Seconds left of the pause between terms; above 0 means that a pause is running.
    float pauseRemaining = 0.0f;
    bool viewed = false;
    // Seconds since the last game event; OnGameEvent sets it back to 0.
    float eventIdle = 0.0f;
    float notificationIdle = 0.0f;
    int64_t skipFreeSeconds = QuestManager::kDefaultSkipFreeSeconds;
    const ProfileSource* profile = &ProfileSource::None();
    const PlayerSource* player = &PlayerSource::None();
    const PlayerRoutines* routines = &PlayerRoutines::None();
};

State* g_state = nullptr;

// Lists used while there is no profile: always empty.
std::vector<Quest*> g_noList;

// Null without a state, a current profile or its quest record. It goes through g_state, so it
// cannot be used once the state is deleted.
QuestProgress* Record()
{
    UserProfile* profile = g_state ? g_state->profile->Current() : nullptr;
    return profile ? profile->questProgress : nullptr;
}

// Moves an active quest that is complete to the complete list, tells the
// game and keeps it at once: a player does not do a task twice.
void MoveToComplete(Quest* q, QuestProgress* record, QuestTerm* term)
{
    // The lists change before the broadcast, so listeners that look the quest up already find it
    // in the complete list.
    QuestManager::MoveQuestBetweenLists(q, record->activeQuests, record->completeQuests);
    // Only xp and soft cash are added up for the event; other rewards are not reported in it.
    int32_t coins = 0, xp = 0;
    for (const QuestReward& r : q->GetRewards()) {
        if (r.type == kRewardXp)
            xp += r.value;
        else if (r.type == kRewardSoftCash)
            coins += r.value;
    }
    GameEventString id(q->GetId());
    GameEventString termName(term ? term->GetName() : TavStringT(""));
    GameEventBool forced(q->IsForceComplete());
    GameEventFloat elapsed(q->GetTimeElapsed());
    GameEventInt coinsValue(coins);
    // The gems here are the price of the skip, not a reward, and 0 for a quest the player finished
    // by playing.
    GameEventInt gems(q->IsForceComplete() ? q->GetSkipGems() : 0);
    GameEventInt xpValue(xp);
    // Listeners receive the values by position, so their order is part of the event: id, term,
    // forced, elapsed seconds, coins, gems, xp.
    GameEventValue* values[] = {&id, &termName, &forced, &elapsed, &coinsValue, &gems, &xpValue};
    GameEvents::Broadcast(QuestManager::kQuestCompleted, values, 7);
    // The play statistics keep when the last quest was completed
    // (the profile saves it as "quest_last_complete_time").
    if (TimerManager* timers = UserProfile::GetTimerManager())
        timers->SetQuestLastCompleteTime(GameTime::GetCurrentTime());
    ProfileSync::RequestSave();
}

std::vector<Quest*>& List(std::vector<Quest*> QuestProgress::*member)
{
    QuestProgress* record = Record();
    if (!record) {
        // Callers get a list they can change, so whatever was put into it earlier is thrown away
        // before it is handed out again.
        g_noList.clear();
        return g_noList;
    }
    return record->*member;
}

// Compares pointers, while FindQuestInList compares ids. A null quest is never contained.
bool Contains(const std::vector<Quest*>& list, const Quest* quest)
{
    return quest && std::find(list.begin(), list.end(), quest) != list.end();
}

// The player's lists and the terms hold pointers to these quests, so both must be emptied first,
// as LoadTermData and Deinitialise do.
void DeleteQuests()
{
    for (Quest* quest : g_state->quests)
        delete quest;
    g_state->quests.clear();
}

void DeleteTerms()
{
    for (QuestTerm* term : g_state->terms)
        delete term;
    g_state->terms.clear();
}

// Reads one act. Up to version 1.0 the section holds definitions and tunings in the same records;
// above that the definitions come from the act's own file and only the tunings from the section.
// An act that cannot be read is logged and left out, and the others still load.
void LoadAct(int32_t act, const TavDictionaryEntry* section)
{
    char name[16];
    std::snprintf(name, sizeof name, "QuestAct%d", static_cast<int>(act));
    if (!section) {
        TavDebug::Printf("QuestManager: section %s is missing; its quests are skipped", name);
        return;
    }
    // Without a "version" this stays 0, which selects the single-record form.
    float version = 0.0f;
    TavDictionaryUtils::GetFloat(section, "version", &version);
    const TavDictionaryEntry* tunings = TavDictionaryEntry::GetEntry(section, "Quests", 1);
    const TavDictionaryEntry* definitions = tunings;
    // Declared outside the branch because the definitions point into this dictionary, which has to
    // live until the loop below is done.
    std::unique_ptr<TavDictionary> file;
    if (version > 1.0f) {
        char path[48];
        std::snprintf(path, sizeof path, "Media/Quest/%s.dat", name);
        file = std::make_unique<TavDictionary>();
        if (!file->Load(path, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            TavDebug::Printf("QuestManager: %s cannot be read; act %d is skipped", path, static_cast<int>(act));
            return;
        }
        definitions = TavDictionaryEntry::GetEntry(file->GetRoot(), "Quests", 1);
    }
    if (!definitions || !tunings || definitions->type != kTavDictionaryArray ||
        !TavDictionaryEntry::GetEntryByIndex(definitions, 0)) {
        TavDebug::Printf("QuestManager: %s has no quests; skipped", name);
        return;
    }
    // Definitions and tunings are paired by position, not by id: the third definition takes the
    // third tuning.
    const TavDictionaryEntry* tuning = TavDictionaryEntry::GetEntryByIndex(tunings, 0);
    for (const TavDictionaryEntry* d = TavDictionaryEntry::GetEntryByIndex(definitions, 0); d;
         d = TavDictionaryEntry::GetNext(d)) {
        // A definition without a tuning partner gets no rewards.
        auto* quest = new Quest(d, tuning ? tuning : d, *g_state->profile, *g_state->player, *g_state->routines);
        // Moved on before the quest is judged, so that a refused quest still uses up its tuning
        // and the pairs after it stay aligned.
        tuning = tuning ? TavDictionaryEntry::GetNext(tuning) : nullptr;
        // The new quest is not in the list yet, so a hit means an earlier quest has the same id,
        // ignoring case. The first one loaded stays and the later one is dropped.
        if (quest->IsRefused() || QuestManager::FindQuest(quest->GetId().CStr())) {
            TavDebug::Printf("QuestManager: quest \"%s\" of %s is refused", quest->GetId().CStr(), name);
            delete quest;
            continue;
        }
        g_state->quests.push_back(quest);
    }
}

// Builds the terms; a term without a complete header or "child_quests" ends
// the list there.
void LoadTerms(const TavDictionaryEntry* termsArray)
{
    // The name list below runs parallel to the terms, entry i belonging to term i. That holds only
    // if the terms start out empty and each push to one goes with a push to the other.
    DeleteTerms();
    std::vector<TavStringT> previousNames;
    for (const TavDictionaryEntry* t = TavDictionaryEntry::GetEntryByIndex(termsArray, 0); t;
         t = TavDictionaryEntry::GetNext(t)) {
        TavStringT name(""), title(""), desc("");
        int32_t slots = 0;
        const bool header = TavDictionaryUtils::GetString(t, "name", &name) &&
                            TavDictionaryUtils::GetInt(t, "max_quests", &slots) &&
                            TavDictionaryUtils::GetString(t, "title", &title) &&
                            TavDictionaryUtils::GetString(t, "desc", &desc);
        const TavDictionaryEntry* children = TavDictionaryEntry::GetEntry(t, "child_quests", 1);
        // Stops the reading altogether; terms already built are kept and still get linked below.
        if (!header || !children || slots < 0) {
            TavDebug::Printf("QuestManager: term \"%s\" lacks its header or quests; it and later terms are dropped",
                             name.CStr());
            break;
        }
        // Held by a unique_ptr so that a term dropped further down is freed; release() hands it
        // over once it joins the state.
        auto term = std::make_unique<QuestTerm>(name, slots, title, desc);
        // Adds a reward to the term only if its key can be read; named ones carry an item, the
        // others a number.
        auto reward = [&](const char* key, const char* type, bool named) {
            QuestReward r;
            if (named) {
                TavStringT item("");
                if (!TavDictionaryUtils::GetString(t, key, &item))
                    return;
                r.itemName = item;
            } else if (!TavDictionaryUtils::GetInt(t, key, &r.value)) {
                return;
            }
            r.type = QuestReward::GetTypeFromName(type);
            term->rewards.push_back(r);
        };
        reward("xp_reward", "xp", false);
        reward("coins_reward", "soft_cash", false);
        reward("gems_reward", "gems", false);
        reward("unlock_reward", "unlock", true);
        // For a term the consumable is under "consumable_reward", for a quest under
        // "unlock_consumable".
        reward("consumable_reward", "consumable", true);
        TavDictionaryUtils::GetString(t, "character", &term->character);
        TavDictionaryUtils::GetString(t, "story_movie", &term->storyMovie);
        TavDictionaryUtils::GetString(t, "story_picture", &term->storyPicture);
        static constexpr const char* kPopupText[] = {"story_popup1_text", "story_popup2_text", "story_popup3_text"};
        static constexpr const char* kPopupCharacter[] = {"story_popup1_character", "story_popup2_character",
                                                          "story_popup3_character"};
        for (int i = 0; i < 3; ++i) {
            TavDictionaryUtils::GetString(t, kPopupText[i], &term->storyPopupText[i]);
            TavDictionaryUtils::GetString(t, kPopupCharacter[i], &term->storyPopupCharacter[i]);
        }
        TavDictionaryUtils::GetFloat(t, "pause_time", &term->pauseTime);
        TavDictionaryUtils::GetString(t, "pause_message", &term->pauseMessage);
        TavDictionaryUtils::GetString(t, "pause_character", &term->pauseCharacter);
        TavDictionaryUtils::GetBool(t, "autostart_next_term", &term->autostartNextTerm);
        TavDictionaryUtils::GetBool(t, "show_new_quest_notifications", &term->showNewQuestNotifications);
        TavDictionaryUtils::GetString(t, "social_network_post_type_id", &term->socialNetworkPostTypeId);

        bool childrenOk = true;
        // Counts the children that were accepted into a slot, which decides whether the term is
        // worth keeping.
        int32_t found = 0;
        for (const TavDictionaryEntry* c = TavDictionaryEntry::GetEntryByIndex(children, 0); c && childrenOk;
             c = TavDictionaryEntry::GetNext(c)) {
            TavStringT child("");
            int32_t order = 0;
            // A child without a name or an order ends the reading of terms. An unknown quest or an
            // order out of range costs only that child.
            childrenOk = TavDictionaryUtils::GetString(c, "name", &child) && TavDictionaryUtils::GetInt(c, "order", &order);
            if (!childrenOk)
                break;
            // Looks among the quests already loaded, so the acts must be loaded before the terms.
            Quest* quest = QuestManager::FindQuest(child.CStr());
            if (!quest) {
                TavDebug::Printf("QuestManager: term \"%s\" names no quest \"%s\"", name.CStr(), child.CStr());
                continue;
            }
            if (!term->SetQuest(quest, order)) {
                TavDebug::Printf("QuestManager: term \"%s\": quest \"%s\" has order %d outside 1..%d", name.CStr(),
                                 child.CStr(), order, slots);
                continue;
            }
            ++found;
        }
        if (!childrenOk) {
            TavDebug::Printf("QuestManager: term \"%s\" has a child without name or order; later terms are dropped",
                             name.CStr());
            // The term with the broken child is kept if at least one quest was placed before it;
            // the terms after it are not read.
            if (found > 0) {
                TavStringT previous("");
                TavDictionaryUtils::GetString(t, "prev_group_name", &previous);
                previousNames.push_back(previous);
                g_state->terms.push_back(term.release());
            }
            break;
        }
        // Unlike a broken header, an empty term does not end the list: the next term is still
        // read.
        if (found == 0) {
            TavDebug::Printf("QuestManager: term \"%s\" holds no known quest; dropped", name.CStr());
            continue;
        }
        TavStringT previous("");
        TavDictionaryUtils::GetString(t, "prev_group_name", &previous);
        previousNames.push_back(previous);
        g_state->terms.push_back(term.release());
    }
    // Linked only after all terms are built, so a term may name a predecessor that stands later in
    // the data. A name that matches no term gives null, the same as having no predecessor.
    for (size_t i = 0; i < g_state->terms.size(); ++i)
        if (!previousNames[i].IsEmpty())
            g_state->terms[i]->SetPreviousTerm(QuestManager::FindTerm(previousNames[i].CStr()));
}

// Terms store only the link backwards, so the successor is found by search. If two terms name the
// same predecessor, the first in the list is taken.
QuestTerm* NextTermAfter(const QuestTerm* term)
{
    if (!g_state || !term)
        return nullptr;
    for (QuestTerm* t : g_state->terms)
        if (t->GetPreviousTerm() == term)
            return t;
    return nullptr;
}

// Ends the running pause: pays the term that was paused, then switches to its successor if there
// is one. After the last term the current term stays.
void EndPause(QuestTerm* term)
{
    QuestProgress* record = Record();
    // With the length at 0, StartTermPause will not start a pause for this term again.
    term->pauseTime = 0.0f;
    if (record)
        record->questPausedTimestamp = 0;
    g_state->pauseRemaining = 0.0f;
    SubScreenQuests::ShowPauseNotification(false);
    // The paused term was not finished when its pause began: pay it now.
    QuestManager::FinishCurrentTerm();
    {
        GameEventString name(term->GetName());
        GameEventBool skipped(false);
        GameEvents::Broadcast2(QuestManager::kPauseEnded, &name, &skipped);
    }
    // The switch comes after FinishCurrentTerm, which works on whichever term is current; the
    // other way round the new term would be paid.
    if (QuestTerm* next = NextTermAfter(term)) {
        if (record) {
            record->activeTerm = next;
            // The lists cover only the current term, so all three start empty for the next one.
            record->activeQuests.clear();
            record->completeQuests.clear();
            record->resolvedQuests.clear();
        }
        // Picks the first quest of the new term at once, and the hold then keeps it from running
        // until SetHold(false).
        QuestManager::ActivateNextQuests(1.0f, 1, false);
        g_state->hold = true;
    }
}

} // namespace

void QuestManager::Initialise(const ProfileSource& profile, const PlayerSource& player,
                              const PlayerRoutines& routines)
{
    // A second call changes nothing and keeps the first sources. Their addresses are stored, so
    // they must outlive the state.
    if (g_state)
        return;
    g_state = new State();
    g_state->profile = &profile;
    g_state->player = &player;
    g_state->routines = &routines;
}

void QuestManager::Deinitialise()
{
    if (!g_state)
        return;
    // Done while the state still exists, both because Record needs it and because the profile
    // outlives the quests its lists point to.
    if (QuestProgress* record = Record()) {
        record->activeQuests.clear();
        record->completeQuests.clear();
        record->resolvedQuests.clear();
        record->activeTerm = nullptr;
    }
    DeleteQuests();
    DeleteTerms();
    delete g_state;
    g_state = nullptr;
}

bool QuestManager::Exists()
{
    return g_state != nullptr;
}

void QuestManager::LoadGlobalData()
{
    if (!g_state)
        return;
    TavDictionary global;
    if (global.Load("Media/GlobalData/QuestGlobalData.json", nullptr, nullptr, nullptr, nullptr, nullptr)) {
        // If the file or the key is missing, the waiting time keeps its present value and the
        // terms are loaded all the same.
        int64_t seconds = 0;
        if (TavDictionaryUtils::GetInt64(global.GetRoot(), "quest_skip_free_after_seconds", &seconds))
            g_state->skipFreeSeconds = seconds;
    } else {
        TavDebug::Printf("QuestManager: no quest global data; free skips after %lld s",
                         static_cast<long long>(g_state->skipFreeSeconds));
    }
    LoadTermData();
}

// Rebuilds all quests and terms from the game data. The player's lists are left empty, so progress
// has to be put back afterwards with LoadQuestLists.
void QuestManager::LoadTermData()
{
    if (!g_state)
        return;
    // The lists point into the quests about to be deleted.
    if (QuestProgress* record = Record()) {
        record->activeQuests.clear();
        record->completeQuests.clear();
        record->resolvedQuests.clear();
        record->activeTerm = nullptr;
    }
    // Terms go first because they point to quests.
    DeleteTerms();
    DeleteQuests();
    const TavDictionaryEntry* termSection = GameMetadata::GetSection(kTermSection, nullptr);
    const TavDictionaryEntry* acts = termSection ? TavDictionaryEntry::GetEntry(termSection, "Acts", 1) : nullptr;
    for (int32_t act = 1; act <= kActCount; ++act) {
        // "Acts" is an array of booleans, with act 1 at index 0. An act whose entry is missing or
        // not a boolean counts as switched off.
        const TavDictionaryEntry* enabled = acts ? TavDictionaryEntry::GetEntryByIndex(acts, static_cast<uint32_t>(act - 1)) : nullptr;
        if (!enabled || enabled->type != kTavDictionaryBool || !enabled->boolValue)
            continue;
        LoadAct(act, GameMetadata::GetSection(kFirstActSection + act - 1, nullptr));
    }
    // The act sections are read afresh per call; the term section again.
    termSection = GameMetadata::GetSection(kTermSection, nullptr);
    const TavDictionaryEntry* terms = termSection ? TavDictionaryEntry::GetEntry(termSection, "Terms", 1) : nullptr;
    // The quests stay loaded, but Update finds no first term and does nothing.
    if (!terms) {
        TavDebug::Printf("QuestManager: no \"Terms\"; the game has no terms");
        return;
    }
    LoadTerms(terms);
}

void QuestManager::CompleteBySkip(Quest* quest)
{
    if (!quest)
        return;
    quest->ForceComplete();
    // The gems are spent in this step: the task they bought moves to the
    // complete list in the same one, so a save never holds one without the
    // other (the quests may not run again before the game is next saved).
    QuestProgress* record = Record();
    // A quest that is not active is only marked as complete. For an active one this is the move
    // Update would otherwise make; as it leaves the active list here, Update does not announce it
    // a second time.
    if (record && IsQuestActive(quest))
        MoveToComplete(quest, record, record->activeTerm);
}

// One step of the game. It passes a series of gates in order, namely a profile, a term, the hold
// and the pause, and only then updates the active quests and the reminders.
void QuestManager::Update(float dt)
{
    if (!g_state)
        return;
    QuestProgress* record = Record();
    if (!record)
        return;
    if (!record->activeTerm) {
        // Without any term there is nothing to announce (or to update).
        record->activeTerm = GetFirstTerm();
        if (!record->activeTerm)
            return;
        // The hold ends this same call just below, so the notification is shown once and not on
        // every step until the hold is lifted.
        g_state->hold = true;
        SubScreenQuests::ShowNotification();
    }
    // Tested before the pause, so a pause does not run down while the hold is set.
    if (g_state->hold)
        return;
    QuestTerm* term = record->activeTerm;
    if (!term)
        return;
    // Neither the term's clock nor its quests advance during a pause. The step that takes the rest
    // to 0 or below ends it.
    if (g_state->pauseRemaining > 0.0f) {
        g_state->pauseRemaining -= dt;
        if (g_state->pauseRemaining > 0.0f)
            return;
        EndPause(term);
    }
    term->elapsedTime += dt;

    Quest* firstActive = nullptr;
    bool anyChanged = false;
    bool completionChanged = false;
    bool anyForced = false;
    std::vector<Quest*>& active = record->activeQuests;
    // With nothing active, one waiting quest is activated, and it gets its first regular update on
    // the next call. The screen is told only for the first term.
    if (active.empty()) {
        if (term->CountPendingQuests() > 0)
            ActivateNextQuests(dt, 1, term == GetFirstTerm());
    } else {
        // The index does not advance after a completed quest, because MoveToComplete erases it
        // from this same list. With A and B active and A complete, B slides to index 0 and is
        // looked at next.
        for (size_t i = 0; i < active.size();) {
            Quest* q = active[i];
            // Covers quests that were just activated as well as those restored from a save, whose
            // components are not enabled yet.
            if (!q->AreComponentsActive())
                q->Activate(true);
            // Taken before the update so that the step in which a quest completes can be told from
            // the ones after it. A quest already complete on arrival does not count as a change of
            // completion.
            const bool wasComplete = q->IsComplete();
            const bool wasStarted = q->IsStarted();
            q->Update(dt);
            // The first quest in the list is the one shown in notifications, even if it completes
            // in this very step.
            if (!firstActive)
                firstActive = q;
            bool changed = !wasStarted && q->IsStarted();
            if (!changed)
                changed = q->IsChanged();
            // The mark has been read, so it is cleared; otherwise the same change would be counted
            // again on the next step.
            q->ClearChanged();
            completionChanged = completionChanged || wasComplete != q->IsComplete();
            if (!q->IsComplete()) {
                anyChanged = anyChanged || changed;
                ++i;
                continue;
            }
            anyForced = anyForced || q->IsForceComplete();
            MoveToComplete(q, record, term);
            anyChanged = true;
        }
        // ForceComplete has already updated the tasks on the screen, so this ordinary update is
        // left out when a forced quest is among those moved.
        if (anyChanged && !anyForced)
            SubScreenQuests::UpdateTasks(false);
    }
    SubScreenQuests::UpdateNotification(dt, firstActive, anyChanged, completionChanged);
    g_state->eventIdle += dt;
    g_state->notificationIdle += dt;
    // Both times must be over ten seconds, so either a game event or a call of
    // ResetNotificationIdle puts the reminder off.
    if (g_state->eventIdle > kIdleReminderSeconds && g_state->notificationIdle > kIdleReminderSeconds) {
        // A player in training, or one the shop's quest marker already
        // points somewhere, is not reminded; the quiet spell starts again
        // all the same.
        const bool training = MinigameManager::GetActiveTrainingProgress() != nullptr;
        if (!training && !Breadcrumbs::HasQuestCrumb(true)) {
            if (firstActive)
                SubScreenQuests::ShowTaskNotification(firstActive, true, 0);
            else
                SubScreenQuests::ShowNotification();
        }
        g_state->eventIdle = 0.0f;
        g_state->notificationIdle = 0.0f;
    }
}

// Fills the active list from the current term's slots in order, passing over empty slots and
// quests already under way or done.
void QuestManager::ActivateNextQuests(float dt, int32_t limit, bool notify)
{
    QuestProgress* record = Record();
    if (!g_state || !record || !record->activeTerm)
        return;
    QuestTerm* term = record->activeTerm;
    // Starts from the quests already active, so limit caps the total and not the number added:
    // with one active and a limit of 1 nothing happens.
    int32_t n = static_cast<int32_t>(record->activeQuests.size());
    bool changed = false;
    for (int32_t slot = 0; n < limit && slot < term->GetSlotCount(); ++slot) {
        Quest* q = term->GetQuestInSlot(slot);
        if (!q || IsQuestCompleteOrResolved(q) || IsQuestActive(q))
            continue;
        // This first update is what marks a quest as started, and without it the test below would
        // turn every new quest away. The change mark is cleared so that Update does not count it
        // later.
        q->Update(dt);
        q->ClearChanged();
        if (!q->IsStarted())
            continue;
        // Update can broadcast a progress event, so the list is looked at once more before the
        // quest is added.
        if (!Contains(record->activeQuests, q))
            record->activeQuests.push_back(q);
        GameEventString id(q->GetId());
        GameEvents::Broadcast1(kQuestActivated, &id);
        ++n;
        changed = true;
    }
    if (notify && changed)
        SubScreenQuests::UpdateTasks(false);
}

void QuestManager::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (!g_state)
        return;
    // The event MoveToComplete broadcasts: a newly completed quest makes the quests count as not
    // viewed.
    if (id == kQuestCompleted)
        g_state->viewed = false;
    if (!g_state->quests.empty() && Record()) {
        // Indexed: a component that posts an event of its own may reach a
        // listener that changes the list (no allocation per event).
        const std::vector<Quest*>& active = Record()->activeQuests;
        // The size is read again each round, because handling the event can change the list.
        for (size_t i = 0; i < active.size(); ++i)
            active[i]->OnGameEvent(id, args, count);
    }
    g_state->eventIdle = 0.0f;
}

// Pays a completed quest and marks it as collected. The complete list is what keeps it to one
// payment: the quest leaves that list here, so a second call finds nothing and returns false.
bool QuestManager::ResolveQuest(Quest* quest)
{
    QuestProgress* record = Record();
    if (!record || !Contains(record->completeQuests, quest)) {
        TavDebug::Printf("QuestManager: \"%s\" is not waiting to be collected; nothing paid",
                         quest ? quest->GetId().CStr() : "(none)");
        return false;
    }
    // The rewards and the quest marked collected are saved together: a
    // process killed between their saves would keep the rewards with the
    // quest still waiting, and pay it twice on the next start.
    ProfileSync::SaveGroup together;
    quest->GiveRewards(*g_state->profile);
    quest->CompleteComponents();
    MoveQuestBetweenLists(quest, record->completeQuests, record->resolvedQuests);
    ProfileSync::RequestSave();
    return true;
}

// Announces the current term as finished and pays its rewards. It neither checks the term's quests
// nor remembers the payment, so it is to be called once per term, before another term becomes
// current.
void QuestManager::FinishCurrentTerm()
{
    QuestTerm* term = GetCurrentTerm();
    if (!term)
        return;
    GameEventString name(term->GetName());
    GameEventBool forced(term->AnyQuestForced());
    GameEventFloat elapsed(term->elapsedTime);
    GameEvents::Broadcast3(kTermFinished, &name, &forced, &elapsed);
    term->GiveRewards(*g_state->profile);
    ProfileSync::RequestSave();
}

void QuestManager::AdvanceToNextTerm()
{
    QuestProgress* record = Record();
    // The search gives null without a state, so once next is known to be there g_state can be used
    // without a test of its own.
    QuestTerm* next = NextTermAfter(GetCurrentTerm());
    // During a pause the change of term belongs to EndPause, which also pays the paused term. Here
    // nothing is paid; FinishCurrentTerm does that separately.
    if (!record || !next || g_state->pauseRemaining > 0.0f)
        return;
    record->activeTerm = next;
    record->activeQuests.clear();
    record->completeQuests.clear();
    record->resolvedQuests.clear();
    ActivateNextQuests(1.0f, 1, false);
    g_state->hold = true;
    ProfileSync::RequestSave();
}

void QuestManager::StartTermPause()
{
    QuestTerm* term = GetCurrentTerm();
    // A term without a pause time has no pause, and neither has one whose pause has already ended,
    // since EndPause sets the time to 0.
    if (!term || term->pauseTime <= 0.0f)
        return;
    g_state->pauseRemaining = term->pauseTime;
    // The stamp lets SetRemainingPauseTime tell that a pause was under way even if no time is left
    // of it.
    if (QuestProgress* record = Record())
        record->questPausedTimestamp = static_cast<int32_t>(GameTime::GetCurrentTime());
    ProfileSync::RequestSave();
    SubScreenQuests::ShowPauseNotification(true);
    GameEventString name(term->GetName());
    GameEvents::Broadcast1(kPauseStarted, &name);
}

bool QuestManager::SaveQuestLists(TavDictionaryEntry* record)
{
    QuestProgress* progress = Record();
    if (!record || !progress)
        return false;
    struct Named {
        const char* key;
        const std::vector<Quest*>* list;
    };
    const Named lists[] = {{"active_quest_list", &progress->activeQuests},
                           {"complete_quest_list", &progress->completeQuests},
                           {"resolved_quest_list", &progress->resolvedQuests}};
    bool ok = true;
    for (const Named& named : lists) {
        TavDictionaryEntry* array = TavDictionaryUtils::GetOrCreateArray(record, named.key);
        // Each list is written afresh, and an empty one leaves an empty array, so quests from an
        // earlier save do not linger.
        TavDictionaryEntry::Clear(array);
        for (const Quest* q : *named.list) {
            TavDictionaryEntry* entry = record->dictionary->AddObject(array, nullptr);
            if (!q->SaveState(entry)) {
                TavDebug::Printf("QuestManager: quest \"%s\" cannot be saved", q->GetId().CStr());
                // A quest that cannot be saved is taken out again instead of leaving a partial
                // entry. The others are still written, and the result tells the caller that
                // something is missing.
                TavDictionaryEntry::Delete(entry);
                ok = false;
            }
        }
    }
    return ok;
}

// Restores the three lists from a save. The quests must be loaded already, since entries are
// matched to them by id.
bool QuestManager::LoadQuestLists(const TavDictionaryEntry* record)
{
    QuestProgress* progress = Record();
    if (!g_state || !progress)
        return false;
    // A second load (the server's copy) replaces the first.
    progress->activeQuests.clear();
    progress->completeQuests.clear();
    progress->resolvedQuests.clear();
    bool ok = true;
    // Walks one saved list. Entries without an id, or whose quest is no longer in the game data,
    // are passed over and do not make the load fail.
    auto each = [&](const char* key, auto&& take) {
        const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(record, key, 1);
        if (!array)
            return;
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(array, 0); e;
             e = TavDictionaryEntry::GetNext(e)) {
            TavStringT id("");
            if (!TavDictionaryUtils::GetString(e, "id", &id))
                continue;
            if (Quest* q = FindQuest(id.CStr()))
                take(q, e, id);
        }
    };
    each("active_quest_list", [&](Quest* q, const TavDictionaryEntry* e, const TavStringT& id) {
        // After the first failure no further quest state is read, but the quests still go into
        // their lists, so what was done and collected is kept while the result is false.
        if (ok)
            ok = q->LoadState(e);
        if (!Contains(progress->activeQuests, q))
            progress->activeQuests.push_back(q);
        // Only active quests are announced; those in the other two lists are restored silently.
        GameEventString idValue(id);
        GameEvents::Broadcast1(kQuestActivated, &idValue);
    });
    each("complete_quest_list", [&](Quest* q, const TavDictionaryEntry* e, const TavStringT&) {
        // The lists are read in the order active, complete, resolved, and a quest found in more
        // than one stays in the first.
        if (Contains(progress->activeQuests, q) || Contains(progress->completeQuests, q))
            return;
        if (ok)
            ok = q->LoadState(e);
        progress->completeQuests.push_back(q);
    });
    each("resolved_quest_list", [&](Quest* q, const TavDictionaryEntry* e, const TavStringT&) {
        if (Contains(progress->activeQuests, q) || Contains(progress->completeQuests, q) ||
            Contains(progress->resolvedQuests, q))
            return;
        if (ok)
            ok = q->LoadState(e);
        progress->resolvedQuests.push_back(q);
    });
    return ok;
}

// Covers every loaded quest, not only the active ones. The player's lists are not changed.
void QuestManager::ResetAllQuestComponents()
{
    if (!g_state)
        return;
    for (Quest* q : g_state->quests)
        q->ResetComponents();
}

void QuestManager::FocusOnQuestObjects()
{
    // Each active quest that asks for a tap on a world object (the belt
    // poster, the polaroid) has the camera look at it, in list order, so the
    // player sees what the task is about; an object not in the world is
    // passed over.
    for (Quest* q : ActiveList()) {
        TavStringT name;
        if (!q->GetFocusObjectName(name))
            continue;
        if (DynamicObject* object = DynamicObject::FindBySpecName(name.CStr()))
            CameraManager::FocusOnObject(object);
    }
}

Quest* QuestManager::FindQuest(const char* id)
{
    return g_state ? FindQuestInList(id, g_state->quests) : nullptr;
}

Quest* QuestManager::FindQuestInList(const char* id, const std::vector<Quest*>& list)
{
    // HasId ignores case and rejects null, so a null id finds nothing.
    for (Quest* q : list)
        if (q->HasId(id))
            return q;
    return nullptr;
}

// Looks by id and not by pointer, as do the two tests below.
bool QuestManager::IsQuestActive(const Quest* quest)
{
    QuestProgress* record = Record();
    return record && quest && FindQuestInList(quest->GetId().CStr(), record->activeQuests);
}

bool QuestManager::IsQuestResolved(const Quest* quest)
{
    QuestProgress* record = Record();
    return record && quest && FindQuestInList(quest->GetId().CStr(), record->resolvedQuests);
}

bool QuestManager::IsQuestCompleteOrResolved(const Quest* quest)
{
    QuestProgress* record = Record();
    return record && quest &&
           (FindQuestInList(quest->GetId().CStr(), record->completeQuests) ||
            FindQuestInList(quest->GetId().CStr(), record->resolvedQuests));
}

Quest* QuestManager::GetCurrentQuest()
{
    QuestProgress* record = Record();
    if (!record)
        return nullptr;
    for (Quest* q : record->activeQuests)
        if (!IsQuestCompleteOrResolved(q))
            return q;
    return nullptr;
}

// Takes the first term without a predecessor in the order of the data, so that order matters if
// there are several.
QuestTerm* QuestManager::GetFirstTerm()
{
    if (!g_state)
        return nullptr;
    for (QuestTerm* t : g_state->terms)
        if (!t->GetPreviousTerm())
            return t;
    return nullptr;
}

QuestTerm* QuestManager::FindTerm(const char* name)
{
    if (!g_state || !name)
        return nullptr;
    for (QuestTerm* t : g_state->terms)
        if (t->GetName() == name)
            return t;
    return nullptr;
}

QuestTerm* QuestManager::GetCurrentTerm()
{
    QuestProgress* record = Record();
    return record ? record->activeTerm : nullptr;
}

// Takes every entry with the quest's id out of one list and adds the quest once to the other. If
// nothing was taken out, nothing is added and the result is false, so a quest cannot enter a list
// without having been in the one before. The quest must not be null.
bool QuestManager::MoveQuestBetweenLists(Quest* quest, std::vector<Quest*>& from, std::vector<Quest*>& to)
{
    bool removed = false;
    for (size_t i = 0; i < from.size();) {
        if (from[i]->HasId(quest->GetId().CStr())) {
            from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed && !Contains(to, quest))
        to.push_back(quest);
    return removed;
}

const std::vector<Quest*>& QuestManager::GetQuests()
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const std::vector<Quest*> kNone;
    return g_state ? g_state->quests : kNone;
}

const std::vector<QuestTerm*>& QuestManager::GetTerms()
{
    static const std::vector<QuestTerm*> kNone;
    return g_state ? g_state->terms : kNone;
}

// The reference leads to the player's own list, so changes made through it are changes to the
// progress.
std::vector<Quest*>& QuestManager::ActiveList()
{
    return List(&QuestProgress::activeQuests);
}

std::vector<Quest*>& QuestManager::CompleteList()
{
    return List(&QuestProgress::completeQuests);
}

std::vector<Quest*>& QuestManager::ResolvedList()
{
    return List(&QuestProgress::resolvedQuests);
}

void QuestManager::SetRemainingPauseTime(float seconds)
{
    if (!g_state)
        return;
    QuestProgress* record = Record();
    // With a stamp and -5 seconds left, the pause is set to a millionth of a second and the next
    // step that gets past the hold ends it through EndPause, which pays the term. Without a stamp
    // there was no pause, and the time is 0.
    const bool stamped = record && record->questPausedTimestamp > 0;
    // A pause whose time ran out while the game was away ends on the next
    // update instead of being forgotten.
    g_state->pauseRemaining = seconds > 0.0f ? seconds : (stamped ? 1e-6f : 0.0f);
}

float QuestManager::GetRemainingPauseTime()
{
    return g_state ? g_state->pauseRemaining : 0.0f;
}

bool QuestManager::IsPauseRunning()
{
    return g_state && g_state->pauseRemaining > 0.0f;
}

void QuestManager::SetHold(bool hold)
{
    if (g_state)
        g_state->hold = hold;
}

bool QuestManager::GetHold()
{
    return g_state && g_state->hold;
}

void QuestManager::SetViewed(bool viewed)
{
    if (g_state)
        g_state->viewed = viewed;
}

bool QuestManager::GetViewed()
{
    return g_state && g_state->viewed;
}

int64_t QuestManager::GetSkipFreeSeconds()
{
    // Before Initialise the built-in default is returned, the same value a new state starts with.
    return g_state ? g_state->skipFreeSeconds : kDefaultSkipFreeSeconds;
}

void QuestManager::ResetNotificationIdle()
{
    if (g_state)
        g_state->notificationIdle = 0.0f;
}

// Writes one line for the current term and quest, cut to fit the buffer. Without a term it says
// "No term", and without an open quest a dash follows the term's name.
void QuestManager::FormatStatus(char* out, size_t size)
{
    if (!out || size == 0)
        return;
    const QuestTerm* term = GetCurrentTerm();
    if (!term) {
        std::snprintf(out, size, "No term");
        return;
    }
    const Quest* quest = GetCurrentQuest();
    if (!quest) {
        std::snprintf(out, size, "%s  -", term->GetName().CStr());
        return;
    }
    // Adding 0.5 rounds to the nearest whole percent: 0.456 becomes 46.1 and is shown as 46.
    const int percent = static_cast<int>(quest->GetProgress() * 100.0f + 0.5f);
    std::snprintf(out, size, "%s  %s %d%%", term->GetName().CStr(), quest->GetId().CStr(), percent);
}
