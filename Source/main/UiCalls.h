#pragma once

// The game's calls into the UI from its ordered start, stop and frame code.

#include "IconForFlash.h"
#include "LoadingScreen.h"
#include "MarketingManager.h"
#include "UICanvas.h"

namespace UiCalls {

inline void SetLoadingProgress(int32_t percent)
{
    LoadingScreen::SetProgress(static_cast<float>(percent));
}

inline void BeginLoadingScreen(int32_t style, bool showTip, bool showPrivacyLink)
{
    LoadingScreen::Begin(style, showTip, showPrivacyLink);
}

inline void EndLoadingScreen()
{
    LoadingScreen::End();
}

inline void CreateScreens()
{
    UICanvas::CreateScreens();
}

inline void DestroyScreens()
{
    UICanvas::DestroyScreens();
}

inline void UpdateCanvas(float dt)
{
    UICanvas::Update(dt);
    // The canvas drives the advertising layer every frame.
    MarketingManager::Update();
}

inline void InitialiseIcons()
{
    IconForFlash::Initialise();
}

inline void DeinitialiseIcons()
{
    IconForFlash::Deinitialise();
}

} // namespace UiCalls
