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

class FlowEvent;
class TavTexture;
namespace ShopScreens {
class Services;
}

class ScreenPopupPhoto final : public ScreenInterface {
public:
    // The one photo popup, asking services (not owned; they outlive it);
    // Destroy deletes it.
    static ScreenPopupPhoto* Create(ShopScreens::Services& services);
    static void Destroy();
    static ScreenPopupPhoto* GetInstance() { return s_instance; }

    // A share's outcome on the open popup: 0 shared, 1 failed, 2 ended
    // without an outcome. Dropped when the popup is not shown.
    static void ShowShareResult(int32_t result);

    // The "photo" flow event.
    static void OnPhotoEventStart(FlowEvent* event, void* userData);
    static void OnPhotoEventResume(FlowEvent* event, void* userData);
    static bool IsPhotoEventFinished(FlowEvent* event, void* userData);

    // The movie's callbacks.
    static void ButtonClicked(const std::string& choice);
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static void PhotoPopupClosed();

    // The picture the photo is drawn into; null until the movie loaded.
    TavTexture* GetPhotoTarget() const { return m_photoTarget; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    explicit ScreenPopupPhoto(ShopScreens::Services& services);
    static ScreenPopupPhoto* s_instance;
    // Invokes "ConfirmUpload" with the value while shown.
    static void ConfirmUpload(const platform::flashui::Value& text);
    static void SetFlowPause();

    ShopScreens::Services& m_services;
    TavStringT m_moviePath;
    platform::flashui::Value m_movieValue;
    TavTexture* m_photoTarget = nullptr;
    // The world pause and touch block this popup set; undone when it closes.
    bool m_pausedWorld = false;
};
