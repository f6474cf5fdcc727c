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
    // (made at the first such bind) and sets the viewport to the screen size.
    // BeginRender and EndRender bind the depth buffer only once it is made.
    static void SetAsRenderTarget();
    // The same without a depth buffer: for screen passes that neither test
    // nor write depth (the loading screen).
    static void SetAsColourTarget();
    static void ResolveMultisample();

    static TavRenderTarget* GetCurrentTarget();
    // The screen's depth buffer (made when first asked for).
    static TavDepthBuffer* GetDepthBuffer();
    static int32_t GetWidth();
    static int32_t GetHeight();

private:
    static void Bind(TavDepthBuffer* depth);
};
