/*
 * Drives the hint bubble: ShowHint and HideMe keep the current hint id and tell the clip to appear
 * or go, and the clip asks back through GetData for what to show. UpdateHint handles the placing
 * apart from that, turning pixel positions into stage units and writing them to one reused object,
 * m_place. OnMovieLoaded must have set the engine movie and the clip before a hint can be shown or
 * placed. OnHide drops both, together with the object that belongs to that movie.
 */
#include "SubScreenHint.h"

#include "IconForFlash.h"
#include "StringToUpper.h"
#include "internal/ScreenKit.h"

#include "TavDictionary.h"

#include <cstring>

namespace {

using screenkit::Value;

void GetData(SubScreenHint& hint, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
             const Value&, const Value*, uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    TavStringT upper(hint.GetCurrentHintId());
    StringToUpper(upper);
    // The id "jump" gives the text key "TXT_HINT_JUMP", while clipName keeps the id's own
    // spelling.
    TavStringT key("TXT_HINT_");
    key.AppendString(upper);
    const TavStringT* picture = IconForFlash::GetIcon("hints");
    data.SetMember("imagePath", Value(std::string(picture ? picture->CStr() : "")));
    data.SetMember("hintText", Value(std::string(key.CStr())));
    data.SetMember("clipName", Value(std::string(hint.GetCurrentHintId().CStr())));
    *outResult = data;
}

// Writes a screen box (`box`: left, top, right, bottom, in screen pixels)
// to `place` as its four corners in stage units under `names`, or takes
// those members away when there is no box or it does not map to the stage.
void SetStageBox(platform::flashui::Movie& movie, Value& place, const char* const (&names)[4], const float* box)
{
    double corners[4] = {};
    // Both corners must map: one failure removes all four members, so the movie does not work with
    // half a box or with the one from an earlier frame.
    const bool mapped = box && screenkit::StageOf(movie, box[0], box[1], &corners[0], &corners[1]) &&
                        screenkit::StageOf(movie, box[2], box[3], &corners[2], &corners[3]);
    for (int i = 0; i < 4; ++i) {
        if (mapped)
            place.SetMember(names[i], Value(corners[i]));
        else if (place.IsManaged())
            place.GetObject()->DeleteMember(names[i]);
    }
}

} // namespace

SubScreenHint::SubScreenHint() : SubScreen("Media/UI/Canvas/common/ftue_hint.swf")
{
}

void SubScreenHint::ShowHint(const char* hintId)
{
    if (!hintId)
        hintId = "";
    if (std::strcmp(hintId, m_hintId.CStr()) == 0 || !m_movie.IsSet())
        return;
    // Stored before the call because GetData reads the id from the hint: asked during "ShowMe", it
    // must already find the new one.
    m_hintId.AssignCString(hintId);
    m_movie.Invoke("ShowMe");
}

void SubScreenHint::ShowHint(const TavStringT& hintId)
{
    ShowHint(hintId.CStr());
}

void SubScreenHint::HideMe()
{
    if (m_hintId.IsEmpty())
        return;
    m_movie.Invoke("HideMe");
    m_hintId.Clear();
}

void SubScreenHint::SetObjectBox(const float* box)
{
    // The flag is kept apart from the numbers because a box of four zeros is a valid box and must
    // not read as none.
    m_hasObjectBox = box != nullptr;
    for (int i = 0; i < 4; ++i)
        m_objectBox[i] = box ? box[i] : 0.0f;
}

void SubScreenHint::UpdateHint(const float position[2], const float target[4])
{
    if (!m_engineMovie || !m_movie.IsSet() || !m_engineMovie->GetKitMovie())
        return;
    platform::flashui::Movie* kitMovie = m_engineMovie->GetKitMovie();
    // An object can be used just in the movie that made it, so a different kit movie gets a new
    // one.
    if (!m_place.IsManaged() || m_place.GetObject()->Owner() != kitMovie)
        m_place = screenkit::NewObject(kitMovie);
    Value& place = m_place;
    // In stage units, with the screen's edges, so that the bubble can keep
    // on screen.
    double x = 0.0, y = 0.0;
    screenkit::StageOf(*kitMovie, position[0], position[1], &x, &y);
    place.SetMember("posX", Value(x));
    place.SetMember("posY", Value(y));
    const platform::flashui::Viewport& viewport = kitMovie->GetViewport();
    const float screen[4] = {static_cast<float>(viewport.left), static_cast<float>(viewport.top),
                             static_cast<float>(viewport.left + viewport.width),
                             static_cast<float>(viewport.top + viewport.height)};
    // A viewport without an area passes null, which removes the edges. With left 10 and width 800
    // the right edge is 810.
    SetStageBox(*kitMovie, place, {"screenLeft", "screenTop", "screenRight", "screenBottom"},
                viewport.width > 0 && viewport.height > 0 ? screen : nullptr);
    SetStageBox(*kitMovie, place, {"objectLeft", "objectTop", "objectRight", "objectBottom"},
                m_hasObjectBox ? m_objectBox : nullptr);
    // All four numbers must match exactly: (0, 0, 0, 0) is still a target, at the screen's origin.
    const bool none = target[0] == 0.0f && target[1] == 0.0f && target[2] == 0.0f && target[3] == 1.0f;
    if (!none) {
        screenkit::StageOf(*kitMovie, target[0], target[1], &x, &y);
        place.SetMember("targetX", Value(x));
        place.SetMember("targetY", Value(y));
    } else if (place.IsManaged()) {
        // The object is reused, so the last target would stay in it and keep the pointer on a
        // place no longer asked for.
        place.GetObject()->DeleteMember("targetX");
        place.GetObject()->DeleteMember("targetY");
    }
    m_movie.Invoke("UpdateHint", std::span<const Value>(&place, 1));
}

void SubScreenHint::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_engineMovie = event.movie;
    m_movie.Set(TakeClip(event));
    m_place = Value();
    static const char* const kNames[] = {"GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<GetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenHint::OnHide()
{
    m_engineMovie = nullptr;
    m_movie.Release();
    m_place = Value();
}
