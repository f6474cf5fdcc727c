#include "SdlLibrary.h"

#include "LazyLibrary.h"

namespace {

bool ResolveSdl(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::sdl::Functions*>(table);
    return library.Find("SDL_AddEventWatch", t.AddEventWatch) &&
           library.Find("SDL_CloseAudioDevice", t.CloseAudioDevice) &&
           library.Find("SDL_CreateWindow", t.CreateWindow) &&
           library.Find("SDL_Delay", t.Delay) &&
           library.Find("SDL_EventState", t.EventState) &&
           library.Find("SDL_DestroyWindow", t.DestroyWindow) &&
           library.Find("SDL_GL_CreateContext", t.GL_CreateContext) &&
           library.Find("SDL_GL_DeleteContext", t.GL_DeleteContext) &&
           library.Find("SDL_GL_GetAttribute", t.GL_GetAttribute) &&
           library.Find("SDL_GL_GetDrawableSize", t.GL_GetDrawableSize) &&
           library.Find("SDL_GL_MakeCurrent", t.GL_MakeCurrent) &&
           library.Find("SDL_GL_SetAttribute", t.GL_SetAttribute) &&
           library.Find("SDL_GL_SetSwapInterval", t.GL_SetSwapInterval) &&
           library.Find("SDL_GL_SwapWindow", t.GL_SwapWindow) &&
           library.Find("SDL_GetError", t.GetError) &&
           library.Find("SDL_GetPerformanceCounter", t.GetPerformanceCounter) &&
           library.Find("SDL_GetPerformanceFrequency", t.GetPerformanceFrequency) &&
           library.Find("SDL_GetWindowSize", t.GetWindowSize) &&
           library.Find("SDL_GetWindowWMInfo", t.GetWindowWMInfo) &&
           library.Find("SDL_Init", t.Init) &&
           library.Find("SDL_InitSubSystem", t.InitSubSystem) &&
           library.Find("SDL_OpenAudioDevice", t.OpenAudioDevice) &&
           library.Find("SDL_PauseAudioDevice", t.PauseAudioDevice) &&
           library.Find("SDL_PollEvent", t.PollEvent) &&
           library.Find("SDL_Quit", t.Quit) &&
           library.Find("SDL_QuitSubSystem", t.QuitSubSystem) &&
           library.Find("SDL_SetClipboardText", t.SetClipboardText) &&
           library.Find("SDL_SetHint", t.SetHint) &&
           library.Find("SDL_ShowMessageBox", t.ShowMessageBox) &&
           library.Find("SDL_StartTextInput", t.StartTextInput) &&
           library.Find("SDL_StopTextInput", t.StopTextInput) &&
           library.Find("SDL_WasInit", t.WasInit) &&
           library.Find("SDL_free", t.free);
}

platform::libraries::LazyTable<platform::sdl::Functions>& Sdl()
{
    static platform::libraries::LazyTable<platform::sdl::Functions> table("SDL2", "libSDL2-2.0.so.0",
                                                                          "no window, input or sound", ResolveSdl);
    return table;
}

} // namespace

const platform::sdl::Functions* platform::sdl::Open()
{
    return Sdl().Open();
}

const platform::sdl::Functions* platform::sdl::Opened()
{
    return Sdl().Opened();
}

const platform::sdl::Functions& platform::sdl::Get()
{
    return Sdl().Get();
}

Uint32 platform::sdl::WasInit(Uint32 flags)
{
    const Functions* table = Opened();
    return table ? table->WasInit(flags) : 0;
}
