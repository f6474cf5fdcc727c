/*
 * Runs one story image from the flow event's start to its end. StartCutscene asks for the screen
 * and holds the world, the movie pulls its content through GetData, ButtonClicked releases the
 * world, and OnHide marks the event finished. Two flags run separately: m_waiting lasts until the
 * screen hides, m_holding only until the button or the hide, whichever comes first.
 */
#include "ScreenCutscene.h"

#include "IconForFlash.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "QuestProgress.h"
#include "GameRecordHooks.h"
#include "ScreenGeneratorCollect.h"
#include "UICanvas.h"
#include "SubScreen.h"
#include "UserProfile.h"

#include "internal/ScreenKit.h"
#include "internal/StoryScreenKit.h"

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_cutscene";

// Null without a profile or without a quest record; GetData then treats the story screen as
// unseen, and ButtonClicked saves nothing.
QuestProgress* Progress()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->questProgress : nullptr;
}

// The level's name the profile's game answers; empty without a game.
const char* CurrentLevelName()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return GameRecordHooks::CurrentLevelName(profile ? profile->GetGame() : nullptr);
}

void OnGetData(ScreenCutscene& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(kitMovie);
}

void OnButtonClicked(ScreenCutscene& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value*, uint32_t)
{
    screen.ButtonClicked();
}

} // namespace

ScreenCutscene::ScreenCutscene() : ScreenInterface(kScreenId)
{
}

void ScreenCutscene::StartCutscene(const TavStringT& imageName)
{
    // Kept before the load is asked for, so GetData finds it however soon the movie asks.
    m_imageName = imageName;
    m_waiting = storyscreen::LoadScreen(kScreenId);
    if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
        panel->Close();
    if (!m_waiting)
        return;
    // A second start while the world is still held must not hold it again, since the button and
    // OnHide release it only once between them.
    if (!m_holding) {
        storyscreen::HoldWorld(false, false);
        m_holding = true;
    }
}

bool ScreenCutscene::IsCutsceneFinished() const
{
    return !m_waiting;
}

Value ScreenCutscene::GetData(platform::flashui::Movie* movie)
{
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    data.SetMember("pShowCloseButton", Value(false));
    // The level current now, not when the event started.
    data.SetMember("pLocation", Value(CurrentLevelName()));
    const TavStringT* icon = IconForFlash::GetIcon(m_imageName.CStr());
    data.SetMember("pImage", Value(icon ? icon->CStr() : ""));
    data.SetMember("pButton1Text", Value("TXT_OK"));
    const QuestProgress* progress = Progress();
    // With no record, or one that has seen no story screen, the movie gets a delay of 10;
    // otherwise the member is left out.
    if (!progress || !progress->seenStoryPopup)
        data.SetMember("pButtonsDelay", Value(static_cast<double>(kFirstStoryButtonDelay)));
    m_dataRequested = true;
    return data;
}

void ScreenCutscene::ButtonClicked()
{
    // Does not finish the event: IsCutsceneFinished stays false until OnHide. A second click finds
    // m_holding false and releases nothing.
    if (m_holding) {
        storyscreen::ReleaseWorld();
        m_holding = false;
    }
    QuestProgress* progress = Progress();
    // Written only the first time, so later clicks request no further save.
    if (progress && !progress->seenStoryPopup) {
        progress->seenStoryPopup = true;
        ProfileSync::RequestSave();
    }
}

void ScreenCutscene::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_clip = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetData", "ButtonClicked"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetData>,
                                                             screenkit::Bound<OnButtonClicked>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenCutscene::OnHide()
{
    m_clip = Value();
    m_dataRequested = false;
    m_imageName = TavStringT("");
    // Lets the flow event finish, with or without a click.
    m_waiting = false;
    // A screen that closed without its button leaves no world held.
    if (m_holding) {
        storyscreen::ReleaseWorld();
        m_holding = false;
    }
}
