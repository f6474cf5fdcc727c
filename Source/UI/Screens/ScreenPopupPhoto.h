#pragma once

// The popup after the in-game camera ("scr_popupphoto", movie
// "common/popup_photo.swf"): the photo just taken, drawn into the movie's
// "screenshot-nopack" picture, and buttons to post it to Facebook or Twitter,
// send it by e-mail or save it to the photo library. Opened by the "photo"
// flow event, which takes the photo; the social services report a share's
// outcome through ShowShareResult. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class TavTexture;
namespace ShopScreens {
class Services;
}

class ScreenPopupPhoto final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenPopupPhoto";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenPopupPhoto(ShopScreens::Services& services);

    // A share's outcome on the open popup: 0 shared, 1 failed, 2 ended
    // without an outcome. Dropped when the popup is not shown.
    void ShowShareResult(int32_t result);

    // The "photo" flow event, with the popup or without one (null): the
    // screen is asked for and the world paused either way; without the
    // popup there is no game to take the photo for and the event ends at
    // once.
    static void StartPhotoEvent(ScreenPopupPhoto* popup);
    static void ResumePhotoEvent(ScreenPopupPhoto* popup);
    bool IsPhotoEventFinished() const { return !IsShown(); }

    // The movie's callbacks.
    void ButtonClicked(const std::string& choice);
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void PhotoPopupClosed();

    // The picture the photo is drawn into; null until the movie loaded.
    TavTexture* GetPhotoTarget() const { return m_photoTarget; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    // Invokes "ConfirmUpload" with the value while shown.
    void ConfirmUpload(const platform::flashui::Value& text);
    // Pauses the world for the flow (and notes it on the popup, when given).
    static void PauseWorldForFlow(ScreenPopupPhoto* popup);

    ShopScreens::Services& m_services;
    TavStringT m_moviePath;
    platform::flashui::Value m_movieValue;
    TavTexture* m_photoTarget = nullptr;
    // The world pause and touch block this popup set; undone when it closes.
    bool m_pausedWorld = false;
};
