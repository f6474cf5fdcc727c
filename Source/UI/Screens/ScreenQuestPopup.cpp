#include "ScreenQuestPopup.h"

#include "SubScreen.h"

#include "internal/ScreenKit.h"

#include <new>

namespace {

using screenkit::Value;

void OnButtonClicked(ScreenQuestPopup&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value*, uint32_t)
{
    ScreenQuestPopup::ButtonClicked();
}

void OnGetData(ScreenQuestPopup&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenQuestPopup::GetData(kitMovie);
}

} // namespace

ScreenQuestPopup* ScreenQuestPopup::s_instance = nullptr;

ScreenQuestPopup::ScreenQuestPopup()
    : ScreenInterface("scr_questpopup"), m_texts{TavStringT(""), TavStringT(""), TavStringT(""), TavStringT("")}
{
}

ScreenQuestPopup* ScreenQuestPopup::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenQuestPopup();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenQuestPopup::Destroy()
{
    if (!s_instance)
        return;
    s_instance->m_movie = Value();
    delete s_instance;
    s_instance = nullptr;
}

void ScreenQuestPopup::SetText(int32_t index, const TavStringT& text)
{
    if (s_instance && index >= 0 && index < 4)
        s_instance->m_texts[index] = text;
}

void ScreenQuestPopup::SetCloseCallback(CloseCallback callback, void* userData)
{
    if (!s_instance)
        return;
    s_instance->m_callback = callback;
    s_instance->m_userData = userData;
    s_instance->m_waiting = callback != nullptr;
}

Value ScreenQuestPopup::GetData(platform::flashui::Movie* movie)
{
    if (!s_instance)
        return Value();
    Value data = screenkit::NewArray(movie);
    if (data.IsUndefined())
        return data;
    data.PushBack(Value("questComplete"));
    for (const TavStringT& text : s_instance->m_texts)
        data.PushBack(Value(text.CStr()));
    return data;
}

void ScreenQuestPopup::ButtonClicked()
{
    if (!s_instance)
        return;
    if (s_instance->m_callback)
        s_instance->m_callback(1, s_instance->m_userData);
    s_instance->m_waiting = false;
}

void ScreenQuestPopup::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenQuestPopup::OnHide()
{
    m_movie = Value();
}
