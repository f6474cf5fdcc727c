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

class TavTexture;
namespace ShopScreens {
class Services;
}

class ScreenBeltProgress final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenBeltProgress";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenBeltProgress(ShopScreens::Services& services);
    // A login offer still waiting answers nothing once the screen is gone.
    ~ScreenBeltProgress() override;

    // The "beltscreen" flow event. It finishes once the screen was shown and
    // closed again, or at once when the canvas refused the load.
    void StartBeltScreenEvent();
    bool IsBeltScreenEventFinished() const { return m_event == EventState::Idle; }

    // Invokes the movie's "CreateMenu" while it is loaded.
    void CreateMenu();
    // Draws the texture into picture slot `slot` ("_image<slot>-nopack"):
    // 0 the player, 1 and up the Facebook friends. Nothing when the movie or
    // the slot is not there.
    static void SetPicture(TavTexture* texture, int32_t slot);
    // The online features' name for SetPicture.
    static void RenderShareImage(TavTexture* texture, int32_t slot) { SetPicture(texture, slot); }

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    platform::flashui::Value GetSocialData(platform::flashui::Movie* movie);
    void ButtonPressed(const std::string& name);
    // The Facebook login popup's answer (1: log in); userValue is the screen
    // that offered it.
    static void OnFacebookLoginResult(int32_t result, void* userValue);

    bool IsDataRequested() const { return m_dataRequested; }

    static constexpr const char* kMovieFile = "Media/UI/Canvas/belt_progress/belt_progress.swf";
    static constexpr int32_t kMaxPictureSlot = 20;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    // Where the flow event stands: the load asked for, the screen up, or
    // nothing to wait for.
    enum class EventState { Idle, Requested, Shown };

    ShopScreens::Services& m_services;
    platform::flashui::Value m_clip;
    bool m_dataRequested = false;
    bool m_newLevel = false;
    EventState m_event = EventState::Idle;
};
