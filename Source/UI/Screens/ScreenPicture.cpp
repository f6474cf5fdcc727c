/*
 * Shows one story picture and holds the world while it is up. ShowPicture opens it, the movie
 * fetches the content through GetData, and the button or a hide closes it. Two flags run side by
 * side: m_open spans the time from the accepted load to the close, and m_holding records that
 * HoldWorld still needs its ReleaseWorld.
 */
#include "ScreenPicture.h"

#include "IconForFlash.h"
#include "ScreenGeneratorCollect.h"
#include "UICanvas.h"
#include "StringToUpper.h"
#include "SubScreen.h"

#include "internal/ScreenKit.h"
#include "internal/StoryScreenKit.h"

#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_story";
// The picture the icon map must hold; shown for a name it lacks.
constexpr const char* kFallbackPicture = "picturedoor";
constexpr const char* kComingSoonPicture = "picturecave";

void OnButtonClicked(ScreenPicture& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value*, uint32_t)
{
    screen.ButtonClicked();
}

void OnGetData(ScreenPicture& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (!outResult)
        return;
    Value data = screen.GetData(kitMovie);
    if (!data.IsUndefined())
        *outResult = data;
}

} // namespace

ScreenPicture::ScreenPicture()
    : ScreenInterface(kScreenId), m_moviePath("Media/UI/Canvas/common/story_image.swf"), m_pictureName(""),
      m_textKey("")
{
}

ScreenPicture::~ScreenPicture()
{
    if (m_holding)
        storyscreen::ReleaseWorld();
}

void ScreenPicture::StartPicture(const TavStringT& pictureName)
{
    m_currentPicture = pictureName;
    // For example "picturesuit" becomes "TXT_STORY_PICTURESUIT": the whole key is put in capitals
    // after joining.
    TavStringT key((std::string("TXT_STORY_") + pictureName.CStr()).c_str());
    StringToUpper(key);
    ShowPicture(m_currentPicture, key);
    if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
        panel->Close();
}

bool ScreenPicture::IsPictureFinished() const
{
    // Both tests are needed: m_open is already true between the accepted load and the moment the
    // screen appears, and IsShown can outlast it after the button has cleared it.
    return !m_open && !IsShown();
}

int32_t ScreenPicture::ShowPicture(const TavStringT& pictureName, const TavStringT& textKey)
{
    if (m_open)
        return 0;
    // The load comes before the fields are set, so a refusal leaves the old names and a closed
    // state.
    if (!storyscreen::LoadScreen(kScreenId))
        return 0;
    m_pictureName = pictureName;
    m_textKey = textKey;
    m_open = true;
    return 1;
}

Value ScreenPicture::GetData(platform::flashui::Movie* movie)
{
    if (!m_open)
        return Value();
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    if (m_pictureName == kComingSoonPicture)
        data.SetMember("storyBanner", Value("TXT_COMING_SOON"));
    const TavStringT* icon = IconForFlash::GetIcon(m_pictureName.CStr());
    if (!icon)
        icon = IconForFlash::GetIcon(kFallbackPicture);
    data.SetMember("imagePath", Value(icon ? icon->CStr() : ""));
    data.SetMember("storyText", Value(m_textKey.CStr()));
    return data;
}

void ScreenPicture::ButtonClicked()
{
    // Clearing the flag here keeps the OnHide that follows, and the destructor, from releasing the
    // world a second time.
    if (m_holding) {
        storyscreen::ReleaseWorld();
        m_holding = false;
    }
    UICanvas::UnloadScreen(kScreenId);
    m_open = false;
}

void ScreenPicture::OnMovieLoaded(TavFlashManagerEvent& event)
{
    if (!event.clipPath)
        return;
    m_clip = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenPicture::OnShow()
{
    // A repeated show must not hold twice, since each path out releases once.
    if (m_holding)
        return;
    storyscreen::HoldWorld(true, true);
    m_holding = true;
}

void ScreenPicture::OnHide()
{
    m_clip = Value();
    m_currentPicture = TavStringT("");
    m_open = false;
    if (m_holding) {
        storyscreen::ReleaseWorld();
        m_holding = false;
    }
}
