#pragma once

// The graphics device's top level: starting it on the GL view's framebuffer
// and creating and releasing the resources that need a live device.
//
// Only what the application shell needs exists so far: the start reads the
// screen's colour renderbuffer and gives the screen its packed depth-stencil
// buffer; the resources to create are added with the parts that own them
// (post-processing, 2D drawing, fonts, cube maps, shadow maps).

#include <cstdint>

struct TavGraphicsBlock;

class TavGraphics {
public:
    // Starts the device on the screen's GL objects named in the block (the
    // GL context current). A second call is a programming error: fatal.
    static void Initialise(TavGraphicsBlock* block);
    // Creates the resources that need a live device; once, on the first
    // activation.
    static void CreateResources();
    // Releases them in the reverse order.
    static void ReleaseResources();

    // The started flag: set by Initialise.
    static uint8_t IsStarted();
    static uint8_t AreResourcesCreated();

    // Back to the state before Initialise (tests, shutdown); the GL objects
    // the device made are deleted when a context is current.
    static void Reset();
};
