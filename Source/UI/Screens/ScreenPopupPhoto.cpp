/*
 * Runs the share popup for the in-game photo. StartPhotoEvent takes the photo, loads the screen
 * and pauses the world; once the movie is up, OnMovieLoaded gives it three callbacks and draws the
 * photo file into its picture. The movie's buttons come back through ButtonClicked, and a share's
 * outcome goes to the movie through ConfirmUpload. When the movie reports that it closed,
 * PhotoPopupClosed unloads the screen; OnHide then drops the clip and the picture and lifts the
 * pause.
 */
#include "ScreenPopupPhoto.h"

#include "GameEvents.h"
#include "GameFlags.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/MoviePicture.h"
#include "internal/ScreenKit.h"

#include "TavTranslator.h"

#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_popupphoto";

void OnButtonClicked(ScreenPopupPhoto& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    // The count is tested before args[0] is read; a call without a string is ignored.
    if (count >= 1 && args[0].IsString())
        screen.ButtonClicked(args[0].GetString());
}

void OnGetData(ScreenPopupPhoto& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(movie);
}

void OnClosed(ScreenPopupPhoto& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
              const Value*, uint32_t)
{
    screen.PhotoPopupClosed();
}

} // namespace

ScreenPopupPhoto::ScreenPopupPhoto(ShopScreens::Services& services)
    : ScreenInterface(kScreenId), m_services(services), m_moviePath("Media/UI/Canvas/common/popup_photo.swf")
{
}

void ScreenPopupPhoto::ConfirmUpload(const Value& text)
{
    // The clip is undefined until OnMovieLoaded has taken it and again after OnHide. A text that
    // comes at such a time is dropped, not kept for later.
    if (!IsShown() || m_movieValue.IsUndefined())
        return;
    const Value args[] = {text};
    m_movieValue.Invoke("ConfirmUpload", args);
}

void ScreenPopupPhoto::ShowShareResult(int32_t result)
{
    if (!IsShown())
        return;
    // The text keys go to the movie untranslated, unlike the Facebook title in ButtonClicked.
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

void ScreenPopupPhoto::PauseWorldForFlow(ScreenPopupPhoto* popup)
{
    GameFlags::SetWorldPaused(true);
    GameFlags::SetTouchBlocked(true);
    // OnHide lifts the two flags only when this is set.
    if (popup)
        popup->m_pausedWorld = true;
}

void ScreenPopupPhoto::StartPhotoEvent(ScreenPopupPhoto* popup)
{
    // Asked for ahead of the screen, because OnMovieLoaded reads the photo file just once, when
    // the movie has loaded.
    if (popup)
        popup->m_services.TakePhoto();
    if (!popup || !popup->IsShown()) {
        UICanvas::LoadScreen(kScreenId);
        PauseWorldForFlow(popup);
    }
    if (popup) {
        popup->m_services.EndInteractions();
        popup->m_services.PlayAudio("CAMERASHUTTER");
    }
    GameEvents::Broadcast(121, nullptr, 0);
}

// Brings the screen and the pause back without a new photo, shutter sound or event 121.
void ScreenPopupPhoto::ResumePhotoEvent(ScreenPopupPhoto* popup)
{
    UICanvas::LoadScreen(kScreenId);
    PauseWorldForFlow(popup);
}

void ScreenPopupPhoto::ButtonClicked(const std::string& choice)
{
    ShopScreens::Services& services = m_services;
    const bool shown = IsShown();
    // A network this device cannot reach answers at once that the photo was
    // not shared: nothing would ever end the "Sending..." otherwise.
    if (choice == "facebook") {
        // Sent before the share starts: an outcome reported during the call then comes later and
        // is the one that stays on show.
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
    if (!IsShown() || !movie)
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
    // The callbacks are registered by now, so the buttons work even when the movie has no such
    // picture.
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
        // Cleared along with the flags, so a second OnHide cannot lift a pause that something else
        // has set since.
        m_pausedWorld = false;
        GameFlags::SetWorldPaused(false);
        GameFlags::SetTouchBlocked(false);
    }
}
