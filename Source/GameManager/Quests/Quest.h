#pragma once

// One goal given to the player: an ordered list of requirement components
// that listen to game events and measure progress, its rewards, the gem price
// of skipping it and the texts and highlights the quests screen shows. The
// quest manager builds every quest at start-up and owns it; being active,
// complete or resolved is membership of the manager's lists.
//
// A record without "id", or with a requirement entry the component factory
// yields nothing for, is refused (IsRefused): the manager logs it and never
// builds, activates or pays it.

#include "QuestReward.h"
#include "TavString.h"

#include <cstdint>
#include <vector>

class GameEventValue;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;
class QuestComponent;
struct TavDictionaryEntry;

class Quest {
public:
    // Progress events: 94 (id, progress) when progress rose by a tenth.
    static constexpr int32_t kProgressEvent = 94;

    // definition: the quest's data; tuning: its rewards and skip price (the
    // same record when the data has no separate definition file); profile
    // player and routines: what its requirements read and watch (not owned;
    // they outlive the quest).
    Quest(const TavDictionaryEntry* definition, const TavDictionaryEntry* tuning, const ProfileSource& profile,
          const PlayerSource& player, const PlayerRoutines& routines);
    ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // Stores the id lower-cased with its name hash.
    void SetId(const TavStringT& id);
    const TavStringT& GetId() const { return m_id; }
    uint32_t GetIdHash() const { return m_idHash; }
    // Whether this quest has that id (hash first, then ignoring ASCII case).
    bool HasId(const char* id) const;
    bool IsRefused() const { return m_refused; }

    // Appends a component built in code (tests, tools); the quest owns it.
    // Call ResolveLinks on every component once all are appended.
    void AdoptRequirement(QuestComponent* component) { m_requirements.push_back(component); }

    void Update(float dt);
    void Activate(bool active);
    bool AreComponentsActive() const;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count);
    // The mean progress of the required top-level components (hidden ones
    // add 0); with none of them, 1 when complete, else 0.
    float GetProgress() const;
    float GetProgressSum() const;
    bool HasProgressDisplay() const;
    TavStringT GetHighlightItemId() const;
    // The highlighted item when this quest repairs it for free and it waits
    // in the repair queue given; empty otherwise.
    TavStringT GetFreeRepairItemId(const std::vector<TavStringT>& repairQueue) const;
    bool GetFocusObjectName(TavStringT& outName) const;
    // Pays the rewards into that profile.
    void GiveRewards(const ProfileSource& profile) const;
    void CompleteComponents();
    void ResetComponents();
    // Free-skip rule; freeAfterSeconds: "quest_skip_free_after_seconds".
    int64_t GetFreeSkipTime(int64_t freeAfterSeconds) const;
    bool IsSkipFree(int64_t freeAfterSeconds, int64_t now) const;
    void ForceComplete();
    bool LoadState(const TavDictionaryEntry* record);
    // False (and nothing useful written) for a quest without an id.
    bool SaveState(TavDictionaryEntry* record) const;

    const std::vector<QuestComponent*>& GetRequirements() const { return m_requirements; }
    const std::vector<QuestComponent*>& GetPrerequisites() const { return m_prerequisites; }
    const std::vector<QuestReward>& GetRewards() const { return m_rewards; }
    const TavStringT& GetTitleTextId() const { return m_titleTextId; }
    const TavStringT& GetDescriptionTextId() const { return m_descTextId; }
    const TavStringT& GetHelpText() const { return m_helpText; }
    int32_t GetSkipGems() const { return m_skipGems; }
    int32_t GetTimeActivated() const { return m_timeActivated; }
    float GetTimeElapsed() const { return m_timeElapsed; }
    float GetLastReportedProgress() const { return m_lastReportedProgress; }
    bool IsComplete() const { return m_complete; }
    bool IsStarted() const { return m_started; }
    bool IsForceComplete() const { return m_forceComplete; }
    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }
    void ClearChanged() { m_changed = false; }
    bool DisplaysProgressInIntegers() const { return m_displayProgressInIntegers; }

private:
    TavStringT m_id{""};
    uint32_t m_idHash = 0;
    TavStringT m_titleTextId{""};
    TavStringT m_descTextId{""};
    bool m_hasIconUrl = false;
    TavStringT m_iconUrl{""};
    bool m_changed = false;
    bool m_displayProgressInIntegers = false;
    bool m_started = false;
    bool m_complete = false;
    bool m_forceComplete = false;
    bool m_refused = false;
    std::vector<QuestComponent*> m_requirements; // owned, data order
    std::vector<QuestComponent*> m_prerequisites; // owned
    float m_lastReportedProgress = 0.0f;
    int32_t m_skipGems = 100;
    TavStringT m_helpText{"TXT_MENTORQUESTHELP"};
    TavStringT m_itemHighlight{""};
    bool m_noItemHighlight = true;
    bool m_freeRepairsForHighlightedItem = false;
    std::vector<QuestReward> m_rewards;
    int32_t m_timeActivated = -1; // game-clock seconds; -1 until activated
    float m_timeElapsed = 0.0f;   // seconds
};
