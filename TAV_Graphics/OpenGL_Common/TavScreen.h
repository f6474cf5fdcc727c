#pragma once

// The screen's colour target and depth buffer for the frame, and the
// opening and closing of the frame's screen rendering:
//
//   TavScreen::BeginRender();        // bindings reset, screen bound
//   ... off-screen passes, TavScreen::SetAsRenderTarget() for screen ones
//   TavScreen::ResolveMultisample();
//   TavScreen::EndRender();          // depth and stencil discarded
//
// BeginRender and EndRender run on the main thread only.

#include <cstdint>

class TavDepthBuffer;
class TavRenderTarget;

class TavScreen {
public:
    // Takes the back buffer's size, colour target and depth buffer from the
    // device. Called after the device starts and after every back-buffer
    // change.
    static void Initialise();
    static void BeginRender();
    static void EndRender();
    // Binds the current screen colour target with the screen depth buffer
    // and sets the viewport to the screen size.
    static void SetAsRenderTarget();
    static void ResolveMultisample();

    static TavRenderTarget* GetCurrentTarget();
    static TavDepthBuffer* GetDepthBuffer();
    static int32_t GetWidth();
    static int32_t GetHeight();
};
