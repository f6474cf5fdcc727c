#pragma once

// SDL2, opened on first use (see LazyLibrary.h): the program needs it only for
// a window, its input and the speakers, so a headless run never loads it and
// the fifty libraries it needs. The types and constants come from SDL's
// header.

#include <SDL.h>

// SDL_syswm.h brings the window systems' own headers; its one call is
// declared here without them, as it declares it.
struct SDL_SysWMinfo;
extern "C" SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace platform::sdl {

// The SDL functions the shell, the GL context and the audio kit call, named
// without their prefix; every entry is set once the library is open.
struct Functions {
    decltype(&SDL_AddEventWatch) AddEventWatch = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_Delay) Delay = nullptr;
    decltype(&SDL_EventState) EventState = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_GL_CreateContext) GL_CreateContext = nullptr;
    decltype(&SDL_GL_DeleteContext) GL_DeleteContext = nullptr;
    decltype(&SDL_GL_GetAttribute) GL_GetAttribute = nullptr;
    decltype(&SDL_GL_GetDrawableSize) GL_GetDrawableSize = nullptr;
    decltype(&SDL_GL_MakeCurrent) GL_MakeCurrent = nullptr;
    decltype(&SDL_GL_SetAttribute) GL_SetAttribute = nullptr;
    decltype(&SDL_GL_SetSwapInterval) GL_SetSwapInterval = nullptr;
    decltype(&SDL_GL_SwapWindow) GL_SwapWindow = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetPerformanceCounter) GetPerformanceCounter = nullptr;
    decltype(&SDL_GetPerformanceFrequency) GetPerformanceFrequency = nullptr;
    decltype(&SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
    decltype(&SDL_Init) Init = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_SetClipboardText) SetClipboardText = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_ShowMessageBox) ShowMessageBox = nullptr;
    decltype(&SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&SDL_StopTextInput) StopTextInput = nullptr;
    decltype(&SDL_WasInit) WasInit = nullptr;
    decltype(&SDL_free) free = nullptr;
};

// Opens SDL2 on the first call (any thread; the others wait) and answers its
// table; null when the library or one of its functions is missing, which is
// logged once.
const Functions* Open();

// The table when SDL2 is open, else null; never opens it.
const Functions* Opened();

// The table of an open SDL2: only where a window, device or subsystem that
// SDL made shows it is open.
const Functions& Get();

// SDL_WasInit of an open SDL2; 0 while it is not open (nothing was started).
Uint32 WasInit(Uint32 flags);

} // namespace platform::sdl
