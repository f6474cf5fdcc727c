#include "ScreenPicture.h"

#include "IconForFlash.h"
#include "ScreenGeneratorCollect.h"
#include "StringToUpper.h"
#include "SubScreen.h"

#include "internal/ScreenKit.h"
#include "internal/StoryScreenKit.h"

#include <new>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_story";
// The picture the icon map must hold; shown for a name it lacks.
constexpr const char* kFallbackPicture = "picturedoor";
constexpr const char* kComingSoonPicture = "picturecave";

// The flow event's payload, kept until the screen closes.
TavStringT g_currentPicture;

void OnButtonClicked(ScreenPicture&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                     uint32_t)
{
    ScreenPicture::ButtonClicked();
}

void OnGetData(ScreenPicture&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&,
               const Value*, uint32_t)
{
    if (!outResult)
        return;
    Value data = ScreenPicture::GetData(kitMovie);
    if (!data.IsUndefined())
        *outResult = data;
}

} // namespace

ScreenPicture* ScreenPicture::s_instance = nullptr;

ScreenPicture::ScreenPicture()
    : ScreenInterface(kScreenId), m_moviePath("Media/UI/Canvas/common/story_image.swf"), m_pictureName(""),
      m_textKey("")
{
}

ScreenPicture* ScreenPicture::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenPicture();
    g_currentPicture = TavStringT("");
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenPicture::Destroy()
{
    if (!s_instance)
        return;
    s_instance->m_clip = Value();
    if (s_instance->m_holding)
        storyscreen::ReleaseWorld();
    delete s_instance;
    s_instance = nullptr;
}

void ScreenPicture::StartPicture(const TavStringT& pictureName)
{
    g_currentPicture = pictureName;
    TavStringT key((std::string("TXT_STORY_") + pictureName.CStr()).c_str());
    StringToUpper(key);
    ShowPicture(g_currentPicture, key);
    ScreenGeneratorCollect::Close();
}

bool ScreenPicture::IsPictureFinished()
{
    return !s_instance || (!s_instance->m_open && !s_instance->IsShown());
}

int32_t ScreenPicture::ShowPicture(const TavStringT& pictureName, const TavStringT& textKey)
{
    if (!s_instance || s_instance->m_open)
        return 0;
    if (!storyscreen::LoadScreen(kScreenId))
        return 0;
    s_instance->m_pictureName = pictureName;
    s_instance->m_textKey = textKey;
    s_instance->m_open = true;
    return 1;
}

Value ScreenPicture::GetData(platform::flashui::Movie* movie)
{
    if (!s_instance || !s_instance->m_open)
        return Value();
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    if (s_instance->m_pictureName == kComingSoonPicture)
        data.SetMember("storyBanner", Value("TXT_COMING_SOON"));
    const TavStringT* icon = IconForFlash::GetIcon(s_instance->m_pictureName.CStr());
    if (!icon)
        icon = IconForFlash::GetIcon(kFallbackPicture);
    data.SetMember("imagePath", Value(icon ? icon->CStr() : ""));
    data.SetMember("storyText", Value(s_instance->m_textKey.CStr()));
    return data;
}

void ScreenPicture::ButtonClicked()
{
    if (!s_instance)
        return;
    if (s_instance->m_holding) {
        storyscreen::ReleaseWorld();
        s_instance->m_holding = false;
    }
    UICanvas::UnloadScreen(kScreenId);
    s_instance->m_open = false;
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
    if (m_holding)
        return;
    storyscreen::HoldWorld(true, true);
    m_holding = true;
}

void ScreenPicture::OnHide()
{
    m_clip = Value();
    g_currentPicture = TavStringT("");
    m_open = false;
    if (m_holding) {
        storyscreen::ReleaseWorld();
        m_holding = false;
    }
}
