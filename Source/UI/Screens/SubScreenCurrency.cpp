/*
 * Brings the balances to the movie in two ways: the movie pulls them through GetData, and
 * SetCurrency pushes them. Both ask the Game each time and keep no copy. The reward flag waits
 * from MarkDirty until a SetCurrency finds the movie set, or until OnHide drops it.
 */
#include "SubScreenCurrency.h"

#include "internal/ScreenKit.h"

#include "TavMemory.h"

namespace {

using screenkit::Value;

int32_t Coins(const SubScreenCurrency::Game* game)
{
    return game ? game->Coins() : 0;
}

int32_t Gems(const SubScreenCurrency::Game* game)
{
    return game ? game->Gems() : 0;
}

void GetDemoFlag(SubScreenCurrency&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&,
                 const Value*, uint32_t)
{
    if (outResult)
        *outResult = Value(false);
}

void GetTutorialData(SubScreenCurrency& screen, TavScaleformMovie* movie, Value* outResult,
                     platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    const SubScreenCurrency::Game* game = screen.GetGame();
    SubScreen::AnswerTutorialDataFull(game, movie, outResult, game && game->Hidden());
}

// Integers here, while SetCurrency hands numbers: the movie's data call and
// its refresh have always differed so.
void GetData(SubScreenCurrency& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
             const Value&, const Value*, uint32_t)
{
    // The result object is created in the movie, so both pointers are needed.
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    data.SetMember("coins", Value(Coins(screen.GetGame())));
    data.SetMember("gems", Value(Gems(screen.GetGame())));
    *outResult = data;
}

} // namespace

SubScreenCurrency::SubScreenCurrency(Game* game) : SubScreen("Media/UI/Canvas/common/currency.swf"), m_game(game)
{
}

void SubScreenCurrency::SetCurrency()
{
    // Leaving before the flag is touched keeps a pending reward for a later call.
    if (!m_movie.IsSet())
        return;
    // A double holds each int32_t exactly, so no balance is rounded.
    const double coins = Coins(m_game);
    const double gems = Gems(m_game);
    const Value args[] = {Value(coins), Value(gems), Value(m_reward)};
    m_movie.Invoke("SetCurrency", args);
    // One MarkDirty marks one refresh: the next call sends false. Several marks before a refresh
    // count as one.
    m_reward = false;
}

void SubScreenCurrency::MarkDirty()
{
    m_reward = true;
}

void SubScreenCurrency::ShowMe()
{
    m_movie.Invoke("ShowMe");
}

void SubScreenCurrency::HideMe()
{
    m_movie.Invoke("HideMe");
}

void SubScreenCurrency::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    // Each name belongs to the callback at the same index below.
    static const char* const kNames[] = {"GetDemoFlag", "GetTutorialData", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<GetDemoFlag>, screenkit::Bound<GetTutorialData>, screenkit::Bound<GetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenCurrency::OnHide()
{
    m_movie.Release();
    // A reward not yet sent is dropped here, so it cannot mark a refresh after the display is
    // shown again.
    m_reward = false;
}
