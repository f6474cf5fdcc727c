#include "ScreenPopupPhoto.h"

#include "GameEvents.h"
#include "GameFlags.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/MoviePicture.h"
#include "internal/ScreenKit.h"

#include "TavTranslator.h"

#include <new>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_popupphoto";

void OnButtonClicked(ScreenPopupPhoto&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    if (count >= 1 && args[0].IsString())
        ScreenPopupPhoto::ButtonClicked(args[0].GetString());
}

void OnGetData(ScreenPopupPhoto&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&,
               const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenPopupPhoto::GetData(movie);
}

void OnClosed(ScreenPopupPhoto&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
              uint32_t)
{
    ScreenPopupPhoto::PhotoPopupClosed();
}

} // namespace

ScreenPopupPhoto* ScreenPopupPhoto::s_instance = nullptr;

ScreenPopupPhoto::ScreenPopupPhoto(ShopScreens::Services& services)
    : ScreenInterface(kScreenId), m_services(services), m_moviePath("Media/UI/Canvas/common/popup_photo.swf")
{
}

ScreenPopupPhoto* ScreenPopupPhoto::Create(ShopScreens::Services& services)
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenPopupPhoto(services);
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenPopupPhoto::Destroy()
{
    if (!s_instance)
        return;
    s_instance->m_movieValue = Value();
    s_instance->m_photoTarget = nullptr;
    delete s_instance;
    s_instance = nullptr;
}

void ScreenPopupPhoto::ConfirmUpload(const Value& text)
{
    ScreenPopupPhoto* p = s_instance;
    if (!p || !p->IsShown() || p->m_movieValue.IsUndefined())
        return;
    const Value args[] = {text};
    p->m_movieValue.Invoke("ConfirmUpload", args);
}

void ScreenPopupPhoto::ShowShareResult(int32_t result)
{
    if (!s_instance || !s_instance->IsShown())
        return;
    switch (result) {
    case 0:
        ConfirmUpload(Value("TXT_SHAREPHOTO_SUCCESS"));
        break;
    case 1:
        ConfirmUpload(Value("TXT_SHAREPHOTO_FAIL"));
        break;
    case 2:
        ConfirmUpload(Value(""));
        break;
    default:
        ConfirmUpload(Value());
        break;
    }
}

void ScreenPopupPhoto::SetFlowPause()
{
    GameFlags::SetWorldPaused(true);
    GameFlags::SetTouchBlocked(true);
    if (s_instance)
        s_instance->m_pausedWorld = true;
}

void ScreenPopupPhoto::OnPhotoEventStart(FlowEvent*, void*)
{
    // Without the popup there is no game to take the photo for: the event
    // ends at once.
    ScreenPopupPhoto* self = s_instance;
    if (self)
        self->m_services.TakePhoto();
    if (!self || !self->IsShown()) {
        UICanvas::LoadScreen(kScreenId);
        SetFlowPause();
    }
    if (self) {
        self->m_services.EndInteractions();
        self->m_services.PlayAudio("CAMERASHUTTER");
    }
    GameEvents::Broadcast(121, nullptr, 0);
}

void ScreenPopupPhoto::OnPhotoEventResume(FlowEvent*, void*)
{
    UICanvas::LoadScreen(kScreenId);
    SetFlowPause();
}

bool ScreenPopupPhoto::IsPhotoEventFinished(FlowEvent*, void*)
{
    return !s_instance || !s_instance->IsShown();
}

void ScreenPopupPhoto::ButtonClicked(const std::string& choice)
{
    ScreenPopupPhoto* self = s_instance;
    if (!self)
        return;
    ShopScreens::Services& services = self->m_services;
    const bool shown = self->IsShown();
    // A network this device cannot reach answers at once that the photo was
    // not shared: nothing would ever end the "Sending..." otherwise.
    if (choice == "facebook") {
        if (shown)
            ConfirmUpload(Value(""));
        if (services.CheckFacebookSupported())
            services.SharePhotoOnFacebook(7, TavTranslator::Translate(TavStringT("TXT_OG_PHOTO")).CStr(), {});
        else
            ShowShareResult(1);
    } else if (choice == "twitter") {
        if (shown)
            ConfirmUpload(Value(""));
        if (services.CheckTwitterSupported())
            services.SharePhotoOnTwitter(2, {}, true);
        else
            ShowShareResult(1);
    } else if (choice == "email") {
        services.SharePhotoByEmail(2, true);
    } else if (choice == "save") {
        services.SavePhotoToLibrary(0);
        if (shown)
            ConfirmUpload(Value(""));
    }
}

Value ScreenPopupPhoto::GetData(platform::flashui::Movie* movie)
{
    if (!s_instance || !s_instance->IsShown() || !movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    data.SetMember("popupTitle", Value("TXT_SHAREPHOTO"));
    return data;
}

void ScreenPopupPhoto::PhotoPopupClosed()
{
    UICanvas::UnloadScreen(kScreenId);
    GameEvents::Broadcast(122, nullptr, 0);
}

void ScreenPopupPhoto::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movieValue = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"ButtonClicked", "GetData", "PhotoPopupClosed"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>, screenkit::Bound<OnClosed>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
    m_photoTarget = moviepicture::FindTarget(m_moviePath.CStr(), "screenshot-nopack");
    if (!m_photoTarget)
        return;
    const std::string path = m_services.GetPhotoPath(0);
    if (!path.empty())
        moviepicture::DrawFile(m_photoTarget, path.c_str());
}

void ScreenPopupPhoto::OnHide()
{
    m_movieValue = Value();
    // The movie's pictures go with it.
    m_photoTarget = nullptr;
    // The photo paused the world and blocked touches for as long as it shows.
    if (m_pausedWorld) {
        m_pausedWorld = false;
        GameFlags::SetWorldPaused(false);
        GameFlags::SetTouchBlocked(false);
    }
}
