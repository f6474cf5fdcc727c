#include "SubScreenCamera.h"

#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include <cstring>
#include <new>

namespace {

using screenkit::Value;

SubScreenCamera::Flow g_flow;

void OnGrabPhoto(SubScreenCamera&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                 uint32_t)
{
    SubScreenCamera::GrabPhoto();
}

void GetTutorialData(SubScreenCamera&, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie*,
                     const Value&, const Value*, uint32_t)
{
    SubScreen::AnswerTutorialDataFull(movie, outResult, g_flow.cameraHidden && g_flow.cameraHidden());
}

} // namespace

SubScreenCamera* SubScreenCamera::s_instance = nullptr;
SubScreenMovieObject SubScreenCamera::s_movie;

SubScreenCamera::SubScreenCamera() : SubScreen("Media/UI/Canvas/common/camera.swf")
{
}

SubScreenCamera* SubScreenCamera::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) SubScreenCamera();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void SubScreenCamera::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
    s_movie.Release();
}

void SubScreenCamera::SetFlow(const Flow& flow)
{
    g_flow = flow;
}

void SubScreenCamera::ShowMe()
{
    s_movie.Invoke("ShowMe");
}

void SubScreenCamera::HideMe()
{
    s_movie.Invoke("HideMe");
}

void SubScreenCamera::HighlightCamera(bool on)
{
    const Value arg(on);
    s_movie.Invoke("HighlightCamera", std::span<const Value>(&arg, 1));
}

void SubScreenCamera::GrabPhoto()
{
    const char* current = g_flow.currentEventName ? g_flow.currentEventName() : nullptr;
    if (current) {
        for (const char* busy : {"mentor", "smoke", "beltscreen", "specialoffer"})
            if (std::strcmp(current, busy) == 0)
                return;
    }
    UICanvas::DisableInputFor(1000);
    if (g_flow.pushPhotoEvent)
        g_flow.pushPhotoEvent();
}

void SubScreenCamera::OnMovieLoaded(TavFlashManagerEvent& event)
{
    s_movie.Set(TakeClip(event));
    static const char* const kNames[] = {"GrabPhoto", "GetTutorialData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGrabPhoto>,
                                                             screenkit::Bound<GetTutorialData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenCamera::OnHide()
{
    s_movie.Release();
}
