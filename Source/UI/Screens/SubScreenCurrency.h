#pragma once

// The coin and gem display over the game view ("common/currency.swf"). The
// balances come from the Game the display is made with; the reward flag marks the next refresh as a quest reward, so the movie can
// celebrate it. Every operation does nothing while the movie is not loaded,
// except MarkDirty. Main thread only.

#include "SubScreen.h"

#include <cstdint>

class SubScreenCurrency final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenCurrency";

    // Where the balances come from and whether the tutorial hides them; the
    // game implements it once, tests their own.
    class Game : public SubScreen::TutorialState {
    public:
        virtual int32_t Coins() const = 0;
        virtual int32_t Gems() const = 0;
        virtual bool Hidden() const = 0;
    };

    // Not yet a listener. The game (null: none; balances 0, not hidden)
    // outlives the display.
    explicit SubScreenCurrency(Game* game);
    const Game* GetGame() const { return m_game; }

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
    Game* m_game;
    SubScreenMovieObject m_movie;
    bool m_reward = false;
};
