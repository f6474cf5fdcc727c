#include "ScreenCutscene.h"

#include "IconForFlash.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "QuestProgress.h"
#include "GameRecordHooks.h"
#include "ScreenGeneratorCollect.h"
#include "SubScreen.h"
#include "UserProfile.h"

#include "internal/ScreenKit.h"
#include "internal/StoryScreenKit.h"

#include <new>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_cutscene";

// Module state: the clip of the loaded movie, whether the movie asked for
// its data, the image the event named, and whether a started event still
// waits for its screen to close.
Value g_clip;
bool g_dataRequested = false;
TavStringT g_imageName;
bool g_waiting = false;
bool g_holding = false;

QuestProgress* Progress()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->questProgress : nullptr;
}

void OnGetData(ScreenCutscene&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&,
               const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenCutscene::GetData(kitMovie);
}

void OnButtonClicked(ScreenCutscene&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                     uint32_t)
{
    ScreenCutscene::ButtonClicked();
}

} // namespace

ScreenCutscene* ScreenCutscene::s_instance = nullptr;

ScreenCutscene::ScreenCutscene() : ScreenInterface(kScreenId)
{
}

ScreenCutscene* ScreenCutscene::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenCutscene();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    g_dataRequested = false;
    g_imageName = TavStringT("");
    g_waiting = false;
    return s_instance;
}

void ScreenCutscene::Destroy()
{
    g_clip = Value();
    delete s_instance;
    s_instance = nullptr;
    g_waiting = false;
}

void ScreenCutscene::StartCutscene(const TavStringT& imageName)
{
    g_imageName = imageName;
    g_waiting = s_instance && storyscreen::LoadScreen(kScreenId);
    ScreenGeneratorCollect::Close();
    if (!g_waiting)
        return;
    if (!g_holding) {
        storyscreen::HoldWorld(false, false);
        g_holding = true;
    }
}

bool ScreenCutscene::IsCutsceneFinished()
{
    return !g_waiting;
}

Value ScreenCutscene::GetData(platform::flashui::Movie* movie)
{
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    data.SetMember("pShowCloseButton", Value(false));
    // The level current now, not when the event started.
    data.SetMember("pLocation", Value(GameRecordHooks::CurrentLevelName()));
    const TavStringT* icon = IconForFlash::GetIcon(g_imageName.CStr());
    data.SetMember("pImage", Value(icon ? icon->CStr() : ""));
    data.SetMember("pButton1Text", Value("TXT_OK"));
    const QuestProgress* progress = Progress();
    if (!progress || !progress->seenStoryPopup)
        data.SetMember("pButtonsDelay", Value(static_cast<double>(kFirstStoryButtonDelay)));
    g_dataRequested = true;
    return data;
}

void ScreenCutscene::ButtonClicked()
{
    if (g_holding) {
        storyscreen::ReleaseWorld();
        g_holding = false;
    }
    QuestProgress* progress = Progress();
    if (progress && !progress->seenStoryPopup) {
        progress->seenStoryPopup = true;
        ProfileSync::RequestSave();
    }
}

void ScreenCutscene::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_clip = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetData", "ButtonClicked"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetData>,
                                                             screenkit::Bound<OnButtonClicked>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenCutscene::OnHide()
{
    g_clip = Value();
    g_dataRequested = false;
    g_imageName = TavStringT("");
    g_waiting = false;
    // A screen that closed without its button leaves no world held.
    if (g_holding) {
        storyscreen::ReleaseWorld();
        g_holding = false;
    }
}
