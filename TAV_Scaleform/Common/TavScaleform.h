#pragma once

// Loaded UI movie definitions (TavScaleform) and their playing instances
// (TavScaleformMovie). A definition is the kit's definition of one ".swf" or
// ".gfx" file, shareable by several instances, and the place where exported
// images are swapped for engine textures. An instance owns its kit movie, the
// engine callbacks registered into its scripts, and the flags deciding whether
// it is advanced, rendered and given input.
//
// Both kinds sit in global lists in creation order; the instance list is the
// order in which movies are advanced, rendered, hit-tested and rotated.
// Definitions may be created on a worker thread (inside the graphics critical
// section); instances belong to the main thread.

#include "TavLinkedList.h"

#include "platform/flashui/Movie.h"

#include <cstdint>
#include <string>
#include <vector>

class TavStringT;
class TavTexture;
class TavScaleformMovie;
class TavScaleformRenderBackend;
struct TavTouchRecord;
struct TavGestureData;

// Calls into the engine from a movie's script. The callback writes any result
// into outResult itself; args holds argCount values.
using TavScaleformCallback = void (*)(TavScaleformMovie* movie, platform::flashui::Value* outResult,
                                      platform::flashui::Movie* kitMovie, const platform::flashui::Value& self,
                                      const platform::flashui::Value* args, uint32_t argCount);
// The same for a function bound to an object: context is the object the
// registration was given, so the callback reaches it without a global.
using TavScaleformContextCallback = void (*)(void* context, TavScaleformMovie* movie,
                                             platform::flashui::Value* outResult, platform::flashui::Movie* kitMovie,
                                             const platform::flashui::Value& self, const platform::flashui::Value* args,
                                             uint32_t argCount);

class TavScaleform {
public:
    // The kit loader every definition is loaded through (set by the kit's
    // start-up; tests set their own). Borrowed; null clears it.
    static void SetLoader(platform::flashui::Loader* loader);
    static platform::flashui::Loader* GetLoader();
    // The render back end textures are wrapped for (borrowed; may be null,
    // then host textures are handed to the kit unwrapped).
    static void SetRenderBackend(platform::flashui::RenderBackend* backend);
    static platform::flashui::RenderBackend* GetRenderBackend();
    // Marks the calling thread as the graphics device's: loads from any other
    // thread take the graphics critical section around the kit's load.
    static void SetDeviceThread();

    // A new definition of the file; a file the kit cannot load is a fatal stop
    // naming it. Destroy with Destroy.
    static TavScaleform* Create(const char* fileName);
    // Accepts null. Every instance of the definition must be gone first.
    static void Destroy(TavScaleform* definition);
    // Makes the exported image use the texture, scaled so that the texture
    // covers exactly the export's area: the scales are relative to the
    // export's size and texture-matrix scale before its first replacement.
    // 1 on success; 0 (nothing changed) when the definition exports no image
    // of that name or the texture has no size.
    static int32_t ReplaceImageWithTexture(TavScaleform* definition, const char* imageName, TavTexture* texture);
    // The whole text of a kit string value; other kinds give their text form.
    static void GetStringFromValue(TavStringT& out, const platform::flashui::Value& value);

    // Definitions in creation order.
    static const TavLinkedList<TavScaleform>& GetList();

    // ---- the kit's start, stop and per-frame work -------------------------------

    // Starts the kit: loader with the engine's bridges (files, images, URLs,
    // translation, memory), the sound renderer and the render back end, and
    // registers the touch, tap and rotation callbacks. 1 on success; 0 (no
    // callbacks registered, nothing left started) when the 2D renderer cannot
    // be made (no graphics device). Flag bit 1: no binary shader cache path.
    static int32_t Initialise(int32_t flags);
    static uint8_t IsInitialised();
    // The glyph cache's tallest slot (pixels) and largest raster scale.
    static void InitialiseGlyphCache(uint32_t maxSlotHeight, float maxRasterScale);
    // Advances every instance whose advance mask shares a bit with the mask,
    // hidden ones too, under the graphics lock; catch-up bit 0 lets a movie
    // run its missed frames.
    static void AdvanceMovies(float dt, int32_t catchUp, uint32_t mask);
    // Draws every instance whose render mask shares a bit with the mask into
    // the bound target, over what is there.
    static void RenderMovies(uint32_t mask);
    // Writes the nearest depth, and no colour, wherever the movies that
    // RenderMovies(mask) will draw over the screen this frame cover it with
    // an opaque plain fill: a scene drawn into the bound screen before them,
    // depth tested, then shades none of the pixels the fills will hide. Only
    // movies drawn straight onto a screen of the bound size, without a
    // scissor, take part.
    static void WriteOpaqueFillDepth(uint32_t mask);
    // Accepts a kit that never started.
    static void Shutdown();
    // Mutes or unmutes the movies' own sound output; nothing without a kit.
    static void SetSoundMuted(bool muted);
    static bool IsSoundMuted();
    // The movie a touch beginning at the screen pixel goes to (the first
    // taking input with a visible shape there), or null: the touch goes on
    // to the game.
    static TavScaleformMovie* FindTouchedMovie(float x, float y);
    // 0 when the UI took the touch, 1 when it goes on to the game (as does
    // one pressed on an object that hands its finger on, which the UI hears
    // too, to the end).
    static int32_t OnTouch(TavTouchRecord* touch, void* userData);
    static int32_t OnTapGesture(int32_t state, TavGestureData* gesture, void* userData);
    static void OnDeviceRotate(int32_t orientation, float duration);
    // Frees every touch slot routed to the movie.
    static void ForgetMovieTouches(TavScaleformMovie* movie);
    // Touches routed to the UI now (tests and diagnostics).
    static int32_t GetTrackedTouchCount();
    // Times the kit's render target was made for a framebuffer.
    static uint32_t GetRenderTargetCreations();
    static TavScaleformRenderBackend* GetKitRenderBackend();
    static constexpr int32_t kTouchSlots = 10;

    platform::flashui::MovieDef* GetDefinition() const { return m_definition.Get(); }
    // The file name the kit loaded (after the URL builder).
    const std::string& GetFileURL() const;

private:
    TavScaleform() = default;
    ~TavScaleform() = default;

    struct Substitution {
        std::string imageName;
        uint32_t baseWidth = 0;
        uint32_t baseHeight = 0;
        float baseScaleX = 1.0f;
        float baseScaleY = 1.0f;
    };

    TavLinkedListNode<TavScaleform> m_node{this};
    platform::flashui::Ref<platform::flashui::MovieDef> m_definition;
    std::vector<Substitution> m_substitutions;
};

class TavScaleformMovie {
public:
    // A new playing instance of the definition, viewport over the whole
    // screen. With advanceNow the first frame (and its script) has run when
    // this returns; without it the first advance runs it. Destroy with
    // Destroy. A kit movie that cannot be made is a fatal stop.
    static TavScaleformMovie* Create(TavScaleform* definition, uint8_t advanceNow);
    // Accepts null; holds the graphics critical section.
    static void Destroy(TavScaleformMovie* movie);
    // The instance owning the kit movie; null for a movie no instance owns.
    static TavScaleformMovie* FindByKitMovie(const platform::flashui::Movie* kitMovie);
    // The object at the ActionScript path gets a function member calling the
    // callback; a path that does not exist is a fatal stop.
    static void RegisterFunctionAtPath(TavScaleformMovie* movie, const char* path, const char* name,
                                       TavScaleformCallback callback);
    // The same on a given object; an object refusing the member is fatal.
    static void RegisterFunction(TavScaleformMovie* movie, const platform::flashui::Value& object, const char* name,
                                 TavScaleformCallback callback);
    // A function member calling the callback with context. The object behind
    // context must call UnregisterContext before it goes: the movie's script
    // may keep and call the function value long after.
    static void RegisterFunction(TavScaleformMovie* movie, const platform::flashui::Value& object, const char* name,
                                 TavScaleformContextCallback callback, void* context);
    // Every function registered with the context, in every movie, calls
    // nothing from now on (the script's function values stay, and return
    // undefined). Nothing for a context never registered or null.
    static void UnregisterContext(const void* context);

    // Instances in creation order.
    static const TavLinkedList<TavScaleformMovie>& GetList();
    // The full-screen viewport for the current screen size.
    static platform::flashui::Viewport FullScreenViewport();
    // Set by the kit's start-up: the screen size instances are laid out at
    // (0: the graphics device's screen).
    static void SetScreenSize(int32_t width, int32_t height);

    platform::flashui::Movie* GetKitMovie() const { return m_movie.Get(); }
    // Mirrors the kit movie's visibility; SetVisible changes both.
    void SetVisible(uint8_t visible);
    uint8_t IsVisible() const { return m_visible; }
    // Function handlers registered into this movie (tests and diagnostics).
    uint32_t GetFunctionHandlerCount() const { return m_handlers.GetCount(); }

    // Cleared by the UI canvas to disable UI input on its root movie.
    uint8_t m_acceptsInput = 1;
    uint32_t m_renderMask = 1;
    uint32_t m_advanceMask = 1;

private:
    class FunctionHandler;
    TavScaleformMovie() = default;
    ~TavScaleformMovie();

    TavLinkedListNode<TavScaleformMovie> m_node{this};
    TavLinkedList<FunctionHandler> m_handlers;
    platform::flashui::Ref<platform::flashui::Movie> m_movie;
    uint8_t m_visible = 1;
};
