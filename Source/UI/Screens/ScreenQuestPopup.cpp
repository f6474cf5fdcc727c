/*
 * Answers the quest-complete movie with four stored texts. SetText fills them beforehand and the
 * movie fetches them through GetData, so a text set after that call is seen only if the movie asks
 * again.
 */
#include "ScreenQuestPopup.h"

#include "SubScreen.h"

#include "internal/ScreenKit.h"

namespace {

using screenkit::Value;

void OnButtonClicked(ScreenQuestPopup& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value*, uint32_t)
{
    screen.ButtonClicked();
}

void OnGetData(ScreenQuestPopup& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(kitMovie);
}

} // namespace

ScreenQuestPopup::ScreenQuestPopup()
    : ScreenInterface("scr_questpopup"), m_texts{TavStringT(""), TavStringT(""), TavStringT(""), TavStringT("")}
{
}

void ScreenQuestPopup::SetText(int32_t index, const TavStringT& text)
{
    // An index outside 0 to 3 is dropped silently, which keeps the write inside m_texts.
    if (index >= 0 && index < 4)
        m_texts[index] = text;
}

Value ScreenQuestPopup::GetData(platform::flashui::Movie* movie)
{
    Value data = screenkit::NewArray(movie);
    if (data.IsUndefined())
        return data;
    // The kind comes first, so the text with index i sits at position i + 1: m_texts[0] at 1,
    // m_texts[3] at 4.
    data.PushBack(Value("questComplete"));
    for (const TavStringT& text : m_texts)
        data.PushBack(Value(text.CStr()));
    return data;
}

void ScreenQuestPopup::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie = SubScreen::TakeClip(event);
    // Names and callbacks are listed in the same order; a new entry belongs at the same position
    // in both.
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenQuestPopup::OnHide()
{
    m_movie = Value();
}
