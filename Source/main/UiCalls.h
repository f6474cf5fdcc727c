#pragma once

// The game's calls into the UI from its ordered start, stop and frame code.
// Each goes into the stand-ins' call log beside the systems still standing in
// (StandInRecord.h: nothing is recorded unless a test installs a recorder),
// so that the tests pinning those orders see the UI's place in them.

#include "IconForFlash.h"
#include "LoadingScreen.h"
#include "MarketingManager.h"
#include "StandInRecord.h"
#include "UICanvas.h"

namespace UiCalls {

inline void SetLoadingProgress(int32_t percent)
{
    standins::RecordF("LoadingScreen::SetProgress", "%d", percent);
    LoadingScreen::SetProgress(static_cast<float>(percent));
}

inline void BeginLoadingScreen(int32_t style, bool showTip, bool showPrivacyLink)
{
    standins::RecordF("LoadingScreen::Begin", "%d,%d,%d", style, showTip ? 1 : 0, showPrivacyLink ? 1 : 0);
    LoadingScreen::Begin(style, showTip, showPrivacyLink);
}

inline void EndLoadingScreen()
{
    standins::Record("LoadingScreen::End");
    LoadingScreen::End();
}

inline void CreateScreens()
{
    standins::Record("UICanvas::CreateScreens");
    UICanvas::CreateScreens();
}

inline void DestroyScreens()
{
    standins::Record("UICanvas::DestroyScreens");
    UICanvas::DestroyScreens();
}

inline void UpdateCanvas(float dt)
{
    standins::RecordF("UICanvas::Update", "%g", static_cast<double>(dt));
    UICanvas::Update(dt);
    // The canvas drives the advertising layer every frame.
    MarketingManager::Update();
}

inline void InitialiseIcons()
{
    standins::Record("IconForFlash::Initialise");
    IconForFlash::Initialise();
}

inline void DeinitialiseIcons()
{
    standins::Record("IconForFlash::Deinitialise");
    IconForFlash::Deinitialise();
}

} // namespace UiCalls
