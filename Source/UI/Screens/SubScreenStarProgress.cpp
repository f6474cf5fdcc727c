#include "SubScreenStarProgress.h"

#include "internal/ScreenKit.h"

#include <new>

namespace {

using screenkit::Value;

int32_t g_previous = -1;
int32_t g_current = -1;

void GetData(SubScreenStarProgress&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
             const Value&, const Value*, uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    data.SetMember("previousProgress", Value(static_cast<double>(g_previous)));
    data.SetMember("currentProgress", Value(static_cast<double>(g_current)));
    *outResult = data;
}

} // namespace

SubScreenStarProgress* SubScreenStarProgress::s_instance = nullptr;
SubScreenMovieObject SubScreenStarProgress::s_movie;
TavScaleformMovie* SubScreenStarProgress::s_engineMovie = nullptr;

SubScreenStarProgress::SubScreenStarProgress() : SubScreen("Media/UI/Canvas/common/star_progress.swf")
{
}

SubScreenStarProgress* SubScreenStarProgress::Create()
{
    if (s_instance)
        return s_instance;
    g_previous = -1;
    g_current = -1;
    s_instance = new (std::nothrow) SubScreenStarProgress();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void SubScreenStarProgress::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
    s_movie.Release();
    s_engineMovie = nullptr;
}

void SubScreenStarProgress::CreateStar(int32_t previousProgress, int32_t currentProgress)
{
    if (!s_movie.IsSet())
        return;
    g_previous = previousProgress;
    g_current = currentProgress;
    s_movie.Invoke("CreateStar");
}

void SubScreenStarProgress::OnMovieLoaded(TavFlashManagerEvent& event)
{
    s_engineMovie = event.movie;
    s_movie.Set(TakeClip(event));
    static const char* const kNames[] = {"GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<GetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenStarProgress::OnHide()
{
    s_engineMovie = nullptr;
    s_movie.Release();
}
