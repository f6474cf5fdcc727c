#pragma once

// The base of every requirement component of a quest: the common data every
// component reads from its JSON, the links between the components of one
// quest (dependents, enabled_by, disabled_by), the per-frame step that finds
// a met requirement and reports progress, and the tree and percent
// operations the quest and the UI use. CreateComponentFromData builds the
// right subclass by "requirement_type".
//
// Components belong to their quest and live on the main thread. Links are
// resolved once after the quest built all its components; a link that would
// close a cycle of dependents (or name the component itself) is dropped with
// a log, so every tree walk terminates.

#include "TavString.h"

#include <cstdint>
#include <vector>

class Camera;
class GameEventValue;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;
class Quest;
struct TavDictionaryEntry;

// The keys every component shares, in this order.
struct QuestComponentData {
    bool enabledAtStart = true;
    bool requiredForCompletion = true;
    bool lockOnCompletion = false;
    int32_t id = -1; // -1 when "id" is missing or not a number
    std::vector<int32_t> dependents;
    std::vector<int32_t> enabledBy;
    std::vector<int32_t> disabledBy;
};

// What the requirements ask of the world above them, implemented by the
// game. Left as they are: no object names an object spec, no balloon is
// being placed, and no camera takes photos (no subject shows in one).
class QuestComponentGame {
public:
    virtual ~QuestComponentGame() = default;
    // The object spec name of a world object an event carries.
    virtual const char* GetSpecName(const void* /*object*/) { return nullptr; }
    // Whether the player has picked a balloon to attach (the inventory's
    // balloon placement).
    virtual bool IsPlacingBalloon() { return false; }
    // The camera photos are taken with.
    virtual const Camera* GetPhotoCamera() { return nullptr; }
    // The current level's name; null or empty: no level.
    virtual const char* GetCurrentLevelName() { return nullptr; }
};

class QuestComponent {
public:
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(QuestComponentGame* game);
    static QuestComponentGame& Game();

    QuestComponent() = default;
    virtual ~QuestComponent() = default;
    QuestComponent(const QuestComponent&) = delete;
    QuestComponent& operator=(const QuestComponent&) = delete;

    // A new component owned by the caller, or null: no "requirement_type", an
    // unknown type, a "locomotion_type" none of "walk", "throw", "any", or
    // an inventory amount below -1. Types match byte for byte. The component
    // reads the player's records through profile, watches the player's
    // Tumbo through player and its routines through routines (none owned;
    // all outlive the component).
    static QuestComponent* CreateComponentFromData(const TavDictionaryEntry* json, const ProfileSource& profile,
                                                   const PlayerSource& player, const PlayerRoutines& routines);
    // Whether the type is one of the nineteen requirement types.
    static bool IsKnownType(const char* type);
    // Fills the common part of a record from the component object; a key of
    // the wrong type keeps its default; array elements that are not numbers
    // are skipped; reals are truncated toward zero.
    static void ReadCommonData(QuestComponentData& record, const TavDictionaryEntry* json);

    // Percent steps of a fraction clamped to [0, 1] (NaN: 0).
    static int32_t GetProgressPercentQuarters(float fraction);
    static int32_t GetProgressPercentTenths(float fraction);
    static int32_t GetQuarterPercent(float fraction) { return GetProgressPercentQuarters(fraction); }

    virtual const QuestComponentData* GetData() const = 0;
    virtual bool LoadState(const TavDictionaryEntry* saved) = 0;
    virtual bool SaveState(TavDictionaryEntry* entry) = 0;
    virtual const char* GetRequirementType() const = 0;
    virtual bool HasProgressDisplay() const = 0;
    virtual TavStringT GetRequiredItemId() const { return TavStringT(""); }
    virtual bool GetFocusObjectName([[maybe_unused]] TavStringT& outName) const { return false; }
    // The progress and completion step; a component runs only while enabled,
    // visible and not locked.
    virtual void Update(float dt);
    virtual void OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* args,
                             [[maybe_unused]] int32_t count)
    {
    }
    virtual void OnQuestCompleted() {}
    virtual bool IsComplete() const = 0;
    virtual void SetEnabled(bool enabled);
    virtual void Activate(bool active) = 0;
    virtual float GetTargetValue() const = 0;
    // Progress toward the requirement as a fraction; 1.0 is done.
    virtual float GetCurrentValue() const = 0;
    // The subclass's per-frame work; the base advances the report timer by
    // the frame step in seconds.
    virtual void UpdateRequirement(float dt) { m_reportTimer += dt; }

    // Links this component to the others of the quest's requirements.
    void ResolveLinks(Quest* quest);
    void SetText(const TavStringT& text) { m_text = text; }
    const TavStringT& GetText() const { return m_text; }
    void SetVisibleTree(bool visible);
    void SetLockedTree(bool locked);
    // Activate(active) and a reset report timer on this component, then on
    // its dependents, depth first.
    void ResetTree(bool active);
    float GetTargetValueTree() const;
    // 1 when locked, else the mean of this and the direct dependents' values.
    float GetProgressFraction() const;
    // (complete or locked) and every direct dependent complete (or locked).
    bool IsMet() const;
    void MarkQuestChanged();
    void ClearReportedValue() { m_lastReportedValue = 0.0f; }

    QuestComponent* GetParent() const { return m_parent; }
    const std::vector<QuestComponent*>& GetDependents() const { return m_dependents; }
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    bool IsLocked() const { return m_locked; }
    bool IsRequired() const { return m_requiredForCompletion; }
    bool StartsVisible() const { return m_startVisible; }
    float GetLastReportedValue() const { return m_lastReportedValue; }
    Quest* GetQuest() const { return m_quest; }
    // Where the component reads the player's records: the source it was made
    // with, else one without a profile.
    const ProfileSource& GetProfileSource() const;
    // Where it watches the player's Tumbo: the source it was made with, else
    // one without a player.
    const PlayerSource& GetPlayerSource() const;
    // Where it watches the player's routines: likewise.
    const PlayerRoutines& GetPlayerRoutines() const;

private:
    QuestComponent* FindInQuest(int32_t id) const;
    bool IsAncestorOrSelf(const QuestComponent* other) const;

    TavStringT m_text{""};
    const ProfileSource* m_profile = nullptr;
    const PlayerSource* m_player = nullptr;
    const PlayerRoutines* m_routines = nullptr;
    float m_lastReportedValue = 0.0f;
    Quest* m_quest = nullptr;
    QuestComponent* m_parent = nullptr;
    std::vector<QuestComponent*> m_dependents;
    std::vector<QuestComponent*> m_enabledBy;
    std::vector<QuestComponent*> m_enables;
    bool m_startVisible = true;
    std::vector<QuestComponent*> m_disabledBy;
    std::vector<QuestComponent*> m_disables;
    bool m_requiredForCompletion = true;
    bool m_enabled = false;
    bool m_visible = true;
    bool m_lockOnCompletion = false;
    bool m_locked = false;
    float m_reportTimer = 0.0f; // seconds since the last report or reset
};

// Game events the components read and post.
namespace QuestEvents {
inline constexpr int32_t kComponentMet = 87;
inline constexpr int32_t kComponentFell = 88;
} // namespace QuestEvents
