#include "SubScreenCurrency.h"

#include "internal/ScreenKit.h"

#include "TavMemory.h"

namespace {

using screenkit::Value;

int32_t (*g_coins)() = nullptr;
int32_t (*g_gems)() = nullptr;
bool (*g_hidden)() = nullptr;

int32_t Coins()
{
    return g_coins ? g_coins() : 0;
}

int32_t Gems()
{
    return g_gems ? g_gems() : 0;
}

void GetDemoFlag(SubScreenCurrency&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&,
                 const Value*, uint32_t)
{
    if (outResult)
        *outResult = Value(false);
}

void GetTutorialData(SubScreenCurrency&, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie*,
                     const Value&, const Value*, uint32_t)
{
    SubScreen::AnswerTutorialDataFull(movie, outResult, g_hidden && g_hidden());
}

// Integers here, while SetCurrency hands numbers: the movie's data call and
// its refresh have always differed so.
void GetData(SubScreenCurrency&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&,
             const Value*, uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    data.SetMember("coins", Value(Coins()));
    data.SetMember("gems", Value(Gems()));
    *outResult = data;
}

} // namespace

SubScreenCurrency::SubScreenCurrency() : SubScreen("Media/UI/Canvas/common/currency.swf")
{
}

void SubScreenCurrency::SetBalanceQueries(int32_t (*coins)(), int32_t (*gems)())
{
    g_coins = coins;
    g_gems = gems;
}

void SubScreenCurrency::SetHiddenQuery(bool (*hidden)())
{
    g_hidden = hidden;
}

void SubScreenCurrency::SetCurrency()
{
    if (!m_movie.IsSet())
        return;
    const double coins = Coins();
    const double gems = Gems();
    const Value args[] = {Value(coins), Value(gems), Value(m_reward)};
    m_movie.Invoke("SetCurrency", args);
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
    static const char* const kNames[] = {"GetDemoFlag", "GetTutorialData", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<GetDemoFlag>, screenkit::Bound<GetTutorialData>, screenkit::Bound<GetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenCurrency::OnHide()
{
    m_movie.Release();
    m_reward = false;
}
