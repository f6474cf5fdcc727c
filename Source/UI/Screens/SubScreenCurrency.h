#pragma once

// The coin and gem display over the game view ("common/currency.swf"). The
// balances come from the currency manager (installed by the game's boot); the
// reward flag marks the next refresh as a quest reward, so the movie can
// celebrate it. Every operation does nothing while the movie is not loaded,
// except MarkDirty. Main thread only.

#include "SubScreen.h"

#include <cstdint>

class SubScreenCurrency final : public SubScreen {
public:
    // Creates the one instance (a flash-manager listener) and returns it; an
    // existing instance is returned as it is. Destroy deletes it.
    static SubScreenCurrency* Create();
    static void Destroy();
    static SubScreenCurrency* GetInstance() { return s_instance; }

    // Where the balances come from (null: 0).
    static void SetBalanceQueries(int32_t (*coins)(), int32_t (*gems)());
    // Whether the tutorial hides the currency (null: not hidden).
    static void SetHiddenQuery(bool (*hidden)());

    // Invokes "SetCurrency"(coins, gems, reward) with the balances as numbers,
    // then clears the reward flag; without a movie nothing, and the flag stays.
    static void SetCurrency();
    // The next SetCurrency that reaches the movie carries the reward flag.
    static void MarkDirty();
    static void ShowMe();
    static void HideMe();
    static bool IsRewardFlagSet() { return s_reward; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // Releases the movie object and clears the reward flag.
    void OnHide() override;

private:
    SubScreenCurrency();
    static SubScreenCurrency* s_instance;
    static SubScreenMovieObject s_movie;
    static bool s_reward;
};
