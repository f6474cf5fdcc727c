#pragma once

// Small pieces every screen of this library uses to talk to its movie.

#include "TavFlashManager.h"
#include "TavScaleform.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Value.h"

#include <cmath>
#include <string>

namespace screenkit {

using platform::flashui::Value;

// The event's clip path followed by ".codeobj" (the object the movie's
// callbacks live on); empty when the event names no clip.
inline std::string CodeObjPath(const TavFlashManagerEvent& event)
{
    return event.clipPath ? std::string(event.clipPath->CStr()) + ".codeobj" : std::string();
}

// The screen type a screen callback takes (Bound reads it off the function).
template <typename>
struct CallbackTraits;
template <typename S>
struct CallbackTraits<void (*)(S&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                               uint32_t)> {
    using Screen = S;
};

// The kit's callback for Fn: the context is the screen as the flash-manager
// listener it registered as (RegisterOnCodeObj), so the cast back is exact.
template <auto Fn>
void Bound(void* context, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie* kitMovie,
           const Value& self, const Value* args, uint32_t argCount)
{
    using Screen = typename CallbackTraits<decltype(Fn)>::Screen;
    Fn(static_cast<Screen&>(*static_cast<TavFlashManagerListener*>(context)), movie, outResult, kitMovie, self, args,
       argCount);
}

// Registers the callbacks (Bound<...> of the screen's functions) on the
// event's code object, in the order given, each calling into the screen.
// The screen's base (ScreenInterface, SubScreen) unregisters them when it
// goes, so a movie outliving its screen calls nothing. Nothing when the
// event has no movie or the movie lacks the code object.
template <size_t N>
void RegisterOnCodeObj(TavFlashManagerEvent& event, TavFlashManagerListener& screen, const char* const (&names)[N],
                       const TavScaleformContextCallback (&callbacks)[N])
{
    if (!event.movie || !event.movie->GetKitMovie() || !event.clipPath)
        return;
    const std::string path = CodeObjPath(event);
    Value codeobj;
    if (!event.movie->GetKitMovie()->GetVariable(path, &codeobj) || !codeobj.IsManaged())
        return;
    for (size_t i = 0; i < N; ++i)
        TavScaleformMovie::RegisterFunction(event.movie, codeobj, names[i], callbacks[i], &screen);
}

// A new kit object on the movie; undefined without a movie.
inline Value NewObject(platform::flashui::Movie* movie)
{
    return movie ? movie->CreateObject("Object") : Value();
}

inline Value NewArray(platform::flashui::Movie* movie)
{
    return movie ? movie->CreateObject("Array") : Value();
}

// Screen pixels to the movie's stage units: the canvas fits its stage to
// the screen (scaled and centred), so a point the game projected onto the
// screen is not a stage position as it is. False (and the pixels as they
// are) on a viewport the movie cannot map (no size yet).
inline bool StageOf(const platform::flashui::Movie& movie, float px, float py, double* outX, double* outY)
{
    movie.ViewportToStage(px, py, outX, outY);
    if (std::isfinite(*outX) && std::isfinite(*outY))
        return true;
    *outX = px;
    *outY = py;
    return false;
}

} // namespace screenkit
