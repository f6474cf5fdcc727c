#pragma once

// The experience bar of the heads-up display ("common/xp_menu.swf"): the
// player's level and progress to the next, the training item's durability
// bar, and up to two boost notices for consumable effects running on the
// player character. The bar follows the profile once a frame while shown.
// What it needs of the systems above it (the consumables and their effects
// on the character, the shop, the minigames, the main thread) comes through
// its Game, installed by the game's boot.
//
// Threads: ShowBoost, UpdateBoost and HideBoost may be called from any
// thread; off the main thread they hand their whole work (the group
// bookkeeping included) to the main thread, which does it at the start of
// the next Update. Everything else runs on the main thread.

#include "SubScreen.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class SubScreenXP final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenXP";

    class Game;

    // Not yet a listener. The bar's state is the module's (its class functions are the game's way in, boosts from any
    // thread), so one bar at a time. The game the bar asks (null: none; no effects, no player, not hidden, every
    // caller taken to be on the main thread) outlives the bar; the class functions ask it while the bar exists.
    explicit SubScreenXP(Game* game);
    // Lets the movie and its progress notices go.
    ~SubScreenXP() override;

    // Consumable effect types the boost groups know.
    enum Effect : int32_t {
        kEffectNone = -1,
        kEffectBumblo = 2,
        kEffectUnconscious = 3,
        kEffectFreeze = 4,
        kEffectDizzy = 5,
        kEffectAntigravity = 6,
        kEffectAngry = 7,
        kEffectTumboJuice = 8,
    };
    static constexpr int32_t kSkillSlots = 5;
    static constexpr int32_t kBoostGroups = 2;

    // What the bar asks of the game above it; the game implements it once,
    // tests their own. IsMainThread may be asked from any thread.
    class Game : public SubScreen::TutorialState {
    public:
        // The effect type of a consumable name (kEffectNone when unknown).
        virtual int32_t EffectOf(const char* consumable) const = 0;
        // The first consumable with that effect; null when none.
        virtual const char* ConsumableByEffect(int32_t effect) const = 0;
        // Seconds left of the effect on the player character (0: not running).
        virtual float TimeLeft(int32_t effect) const = 0;
        // Ends the effect on the player character with its three flags.
        virtual void EndEffect(int32_t effect, int32_t announce, int32_t restore, int32_t replaced) = 0;
        virtual bool PlayerExists() const = 0;
        // The experience a shop item of that name yields; false when no item.
        virtual bool ShopXpYield(const char* name, int32_t* outXp) const = 0;
        // The shop item id of the running minigame's item; null without one.
        virtual const char* ActiveMinigameItemId() const = 0;
        virtual void AbortActiveMinigame() = 0;
        virtual void SetRandomDelayForFactoryType(const char* factoryType) = 0;
        // Whether the tutorial hides the bar.
        virtual bool Hidden() const = 0;
        virtual bool IsMainThread() const = 0;
        virtual void PlayAudio(const char* event) = 0;
    };
    static void ShowMe();
    static void HideMe();
    static void TutorialPass();
    // Nothing for an empty item name.
    static void ShowDamage(const TavStringT& item, float start, float update, bool hasClose, bool hasProgressBar);
    // The same for a name the caller holds as text (null: empty).
    static void ShowDamage(const char* item, float start, float update, bool hasClose, bool hasProgressBar)
    {
        ShowDamage(TavStringT(item ? item : ""), start, update, hasClose, hasProgressBar);
    }
    static void DamageFlash();
    static void DamageHide();
    // applying: the effect starts now (1) or is shown again (0). Answers
    // whether a group held by the same consumable had its effect ended (false
    // off the main thread, where the work waits for the main thread).
    static bool ShowBoost(const TavStringT& consumable, int32_t applying);
    static void UpdateBoost(const TavStringT& consumable, int32_t progress);
    static void HideBoost(const TavStringT& consumable, int32_t announce);
    static void HideAllBoosts();
    static void ShowActiveBoosts();
    // The next "SetXP" carries the reward flag.
    static void MarkDirty();
    // The next Update sends "SetXP" even without a change, with this flag.
    static void ForceRefresh(bool reward);

    // The consumable in group 0 or 1 ("" when free).
    static const TavStringT& GetBoostGroup(int32_t group);
    // Forgets the groups and the pending off-thread work (a new game, tests).
    static void ResetBoosts();

    // Hears every game-facing call as "SubScreenXP::Name(args)" before it
    // runs (the callers' tests and diagnostics; null: none).
    // optional: the callers' tests watch the calls; the program has no watcher
    static void SetCallObserver(void (*observer)(const char* call));

    // The movie's "CancelBoost"(group 1 or 2; any other is ignored) and
    // "GetTrainingIcon".
    static void CancelBoost(int32_t group);
    static platform::flashui::Value GetTrainingIcon(platform::flashui::Movie* movie);

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void Update(float timeStep) override;
    void OnShow() override;
    void OnHide() override;

private:
};
