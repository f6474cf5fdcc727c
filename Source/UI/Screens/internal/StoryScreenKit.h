#pragma once

// What the story screens (cut-scene, picture, quest pause) share: asking the
// canvas for a screen and knowing whether it took the request, and holding
// the world still behind a screen that covers it.

#include "Audio/AudioCategories.h"
#include "BackdropManager.h"
#include "GameFlags.h"
#include "TavSoundMusic.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Value.h"

#include <string>

namespace storyscreen {

// Asks the canvas for the screen; true only when the canvas took it (it made
// the screen's clip or already has it). An id the canvas has no movie for,
// or no canvas at all, answers false.
inline bool LoadScreen(const char* screenId)
{
    if (!UICanvas::LoadScreen(screenId))
        return false;
    TavFlashManagerMovie* canvas = UICanvas::GetCanvasMovie();
    if (!canvas || !canvas->GetInstance() || !canvas->GetInstance()->GetKitMovie())
        return false;
    platform::flashui::Value clip;
    return canvas->GetInstance()->GetKitMovie()->GetVariable(std::string("_root.") + screenId, &clip) &&
           !clip.IsUndefined();
}

// The world stops behind the screen: paused, touches blocked, backdrop
// shown, the two audio categories faded out in the order given (and the
// music muted when asked).
inline void HoldWorld(bool ambienceFirst, bool muteMusic)
{
    GameFlags::SetWorldPaused(true);
    GameFlags::SetTouchBlocked(true);
    BackdropManager::SetVisible(true);
    AudioCategories::FadeCategory(ambienceFirst ? "ambience" : "music", 1, 0.5f);
    AudioCategories::FadeCategory(ambienceFirst ? "music" : "ambience", 1, 0.5f);
    if (muteMusic)
        TavSoundMusic::SetMute(true);
}

// The world runs again: audio back (ambience, then music), music un-muted,
// pause, touch block and backdrop cleared.
inline void ReleaseWorld()
{
    AudioCategories::FadeCategory("ambience", 0, 0.5f);
    AudioCategories::FadeCategory("music", 0, 0.5f);
    TavSoundMusic::SetMute(false);
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    BackdropManager::SetVisible(false);
}

} // namespace storyscreen
