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
    static constexpr const char* kClassName = "SubScreenCurrency";

    // Not yet a listener.
    SubScreenCurrency();

    // Where the balances come from (null: 0).
    static void SetBalanceQueries(int32_t (*coins)(), int32_t (*gems)());
    // Whether the tutorial hides the currency (null: not hidden).
    static void SetHiddenQuery(bool (*hidden)());

    // Invokes "SetCurrency"(coins, gems, reward) with the balances as numbers,
    // then clears the reward flag; without a movie nothing, and the flag stays.
    void SetCurrency();
    // The next SetCurrency that reaches the movie carries the reward flag.
    void MarkDirty();
    void ShowMe();
    void HideMe();
    bool IsRewardFlagSet() const { return m_reward; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // Releases the movie object and clears the reward flag.
    void OnHide() override;

private:
    SubScreenMovieObject m_movie;
    bool m_reward = false;
};
