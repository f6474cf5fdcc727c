/*
 * Hands a pair of progress numbers to the movie on request: CreateStar stores the pair and invokes
 * the movie without arguments, and the movie fetches both numbers through GetData. OnMovieLoaded
 * has to take the clip and register GetData before a star can be created. OnHide lets the clip go
 * but leaves the numbers.
 */
#include "SubScreenStarProgress.h"

#include "internal/ScreenKit.h"

namespace {

using screenkit::Value;

void GetData(SubScreenStarProgress& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
             const Value&, const Value*, uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    data.SetMember("previousProgress", Value(static_cast<double>(screen.GetPreviousProgress())));
    data.SetMember("currentProgress", Value(static_cast<double>(screen.GetCurrentProgress())));
    *outResult = data;
}

} // namespace

SubScreenStarProgress::SubScreenStarProgress() : SubScreen("Media/UI/Canvas/common/star_progress.swf")
{
}

void SubScreenStarProgress::CreateStar(int32_t previousProgress, int32_t currentProgress)
{
    if (!m_movie.IsSet())
        return;
    // Stored before the invoke, because the movie may ask for the pair while that call is still
    // running.
    m_previous = previousProgress;
    m_current = currentProgress;
    m_movie.Invoke("CreateStar");
}

void SubScreenStarProgress::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    static const char* const kNames[] = {"GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<GetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenStarProgress::OnHide()
{
    m_movie.Release();
}
