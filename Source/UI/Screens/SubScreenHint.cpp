#include "SubScreenHint.h"

#include "IconForFlash.h"
#include "StringToUpper.h"
#include "internal/ScreenKit.h"

#include "TavDictionary.h"

#include <cstring>
#include <new>

namespace {

using screenkit::Value;

void GetData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&, const Value*,
             uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value data = screenkit::NewObject(kitMovie);
    TavStringT upper(SubScreenHint::GetCurrentHintId());
    StringToUpper(upper);
    TavStringT key("TXT_HINT_");
    key.AppendString(upper);
    const TavStringT* picture = IconForFlash::GetIcon("hints");
    data.SetMember("imagePath", Value(std::string(picture ? picture->CStr() : "")));
    data.SetMember("hintText", Value(std::string(key.CStr())));
    data.SetMember("clipName", Value(std::string(SubScreenHint::GetCurrentHintId().CStr())));
    *outResult = data;
}

// The place handed to the movie's UpdateHint every frame: one object of the
// loaded movie, its members rewritten each time, so that following a moving
// target does not make an object a frame.
Value g_place;

} // namespace

SubScreenHint* SubScreenHint::s_instance = nullptr;
SubScreenMovieObject SubScreenHint::s_movie;
TavScaleformMovie* SubScreenHint::s_engineMovie = nullptr;
TavStringT SubScreenHint::s_hintId;

SubScreenHint::SubScreenHint() : SubScreen("Media/UI/Canvas/common/ftue_hint.swf")
{
}

SubScreenHint* SubScreenHint::Create()
{
    if (!s_instance) {
        s_instance = new (std::nothrow) SubScreenHint();
        if (s_instance)
            TavFlashManager::AddListener(s_instance);
    }
    s_hintId.Clear();
    return s_instance;
}

void SubScreenHint::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
    s_movie.Release();
    s_engineMovie = nullptr;
    g_place = Value();
}

void SubScreenHint::ShowHint(const TavStringT& hintId)
{
    if (std::strcmp(hintId.CStr(), s_hintId.CStr()) == 0 || !s_movie.IsSet())
        return;
    s_hintId.AssignCString(hintId.CStr());
    s_movie.Invoke("ShowMe");
}

void SubScreenHint::HideMe()
{
    if (s_hintId.IsEmpty())
        return;
    s_movie.Invoke("HideMe");
    s_hintId.Clear();
}

void SubScreenHint::UpdateHint(const float position[2], const float target[4])
{
    if (!s_engineMovie || !s_movie.IsSet() || !s_engineMovie->GetKitMovie())
        return;
    platform::flashui::Movie* kitMovie = s_engineMovie->GetKitMovie();
    if (!g_place.IsManaged() || g_place.GetObject()->Owner() != kitMovie)
        g_place = screenkit::NewObject(kitMovie);
    Value& place = g_place;
    place.SetMember("posX", Value(static_cast<double>(position[0])));
    place.SetMember("posY", Value(static_cast<double>(position[1])));
    const bool none = target[0] == 0.0f && target[1] == 0.0f && target[2] == 0.0f && target[3] == 1.0f;
    if (!none) {
        place.SetMember("targetX", Value(static_cast<double>(target[0])));
        place.SetMember("targetY", Value(static_cast<double>(target[1])));
    } else if (place.IsManaged()) {
        place.GetObject()->DeleteMember("targetX");
        place.GetObject()->DeleteMember("targetY");
    }
    s_movie.Invoke("UpdateHint", std::span<const Value>(&place, 1));
}

void SubScreenHint::OnMovieLoaded(TavFlashManagerEvent& event)
{
    s_engineMovie = event.movie;
    s_movie.Set(TakeClip(event));
    g_place = Value();
    static const char* const kNames[] = {"GetData"};
    static const TavScaleformCallback kCallbacks[] = {GetData};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}

void SubScreenHint::OnHide()
{
    s_engineMovie = nullptr;
    s_movie.Release();
    g_place = Value();
}
