/*
 * Links the camera movie with the game's flow. OnMovieLoaded keeps the clip and registers the two
 * callbacks through which the movie reports a press or asks for tutorial data; ShowMe, HideMe and
 * HighlightCamera go the other way, as invokes on the kept clip. OnHide releases it.
 */
#include "SubScreenCamera.h"

#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include <cstring>

namespace {

using screenkit::Value;

void OnGrabPhoto(SubScreenCamera& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                 const Value*, uint32_t)
{
    screen.GrabPhoto();
}

void GetTutorialData(SubScreenCamera& screen, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie*,
                     const Value&, const Value*, uint32_t)
{
    const SubScreenCamera::Flow* flow = screen.GetFlow();
    // With no flow the && yields false before the pointer is used.
    SubScreen::AnswerTutorialDataFull(flow, movie, outResult, flow && flow->CameraHidden());
}

} // namespace

SubScreenCamera::SubScreenCamera(Flow* flow) : SubScreen("Media/UI/Canvas/common/camera.swf"), m_flow(flow)
{
}

void SubScreenCamera::ShowMe()
{
    m_movie.Invoke("ShowMe");
}

void SubScreenCamera::HideMe()
{
    m_movie.Invoke("HideMe");
}

void SubScreenCamera::HighlightCamera(bool on)
{
    const Value arg(on);
    m_movie.Invoke("HighlightCamera", std::span<const Value>(&arg, 1));
}

void SubScreenCamera::GrabPhoto()
{
    // A null name skips the list and an empty one matches nothing in it, so both let the photo go
    // ahead.
    const char* current = m_flow ? m_flow->CurrentEventName() : nullptr;
    if (current) {
        for (const char* busy : {"mentor", "smoke", "beltscreen", "specialoffer"})
            if (std::strcmp(current, busy) == 0)
                return;
    }
    // Input is blocked before the event is pushed, and also when there is no flow to push to.
    UICanvas::DisableInputFor(1000);
    if (m_flow)
        m_flow->PushPhotoEvent();
}

void SubScreenCamera::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    // Names and callbacks pair up by index, so both arrays need the same order.
    static const char* const kNames[] = {"GrabPhoto", "GetTutorialData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGrabPhoto>,
                                                             screenkit::Bound<GetTutorialData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenCamera::OnHide()
{
    m_movie.Release();
}
