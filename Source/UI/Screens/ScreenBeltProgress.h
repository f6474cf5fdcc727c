#pragma once

// The belt progress screen ("scr_belt_progress", movie
// "belt_progress/belt_progress.swf"): the player's way through the levels
// as a column of belts, highest first, with the current belt's experience,
// the player's and friends' pictures, and what each level opens. Opened by
// the "beltscreen" flow event; offers a Facebook like, invitations and now
// and then a Facebook login. Main thread only.

#include "ScreenInterface.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <string>

class FlowEvent;
class TavTexture;
namespace ShopScreens {
class Services;
}

class ScreenBeltProgress final : public ScreenInterface {
public:
    // The one belt screen, asking services (not owned; they outlive it);
    // Destroy deletes it.
    static ScreenBeltProgress* Create(ShopScreens::Services& services);
    static void Destroy();
    static ScreenBeltProgress* GetInstance() { return s_instance; }

    // The "beltscreen" flow event. It finishes once the screen was shown and
    // closed again, or at once when the canvas refused the load.
    static void OnBeltScreenEventStart(FlowEvent* event, void* userData);
    static bool IsBeltScreenEventFinished(FlowEvent* event, void* userData);

    // Invokes the movie's "CreateMenu" while it is loaded.
    static void CreateMenu();
    // Draws the texture into picture slot `slot` ("_image<slot>-nopack"):
    // 0 the player, 1 and up the Facebook friends. Nothing when the movie or
    // the slot is not there.
    static void SetPicture(TavTexture* texture, int32_t slot);
    // The online features' name for SetPicture.
    static void RenderShareImage(TavTexture* texture, int32_t slot) { SetPicture(texture, slot); }

    // The movie's callbacks.
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static platform::flashui::Value GetSocialData(platform::flashui::Movie* movie);
    static void ButtonPressed(const std::string& name);
    // The Facebook login popup's answer (1: log in); userValue is the screen
    // that offered it.
    static void OnFacebookLoginResult(int32_t result, void* userValue);

    static bool IsDataRequested();

    static constexpr const char* kMovieFile = "Media/UI/Canvas/belt_progress/belt_progress.swf";
    static constexpr int32_t kMaxPictureSlot = 20;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    explicit ScreenBeltProgress(ShopScreens::Services& services);
    static ScreenBeltProgress* s_instance;

    // Where the flow event stands: the load asked for, the screen up, or
    // nothing to wait for.
    enum class EventState { Idle, Requested, Shown };

    ShopScreens::Services& m_services;
    platform::flashui::Value m_clip;
    bool m_dataRequested = false;
    bool m_newLevel = false;
    EventState m_event = EventState::Idle;
};
