#pragma once

// The graphics device's top level: starting it on the GL view's framebuffer
// and creating and releasing the resources that need a live device.
//
// Initialise starts the graphics device (TavGraphicsDevice) on the GL view's
// framebuffer and the shader manager (programs built at their first bind,
// see TavShaderManager::SetBuildOnFirstBind). CreateResources makes, in order, the
// text batch, the font module, the draw system, the 2D drawing shaders and
// the shadow maps (post-processing and colour fonts join in their places
// once they exist); ReleaseResources undoes them in the reverse order.

#include <atomic>
#include <cstdint>

struct TavBackBufferDesc;

class TavGraphics {
public:
    // Starts the device on the back buffer named in the record (the GL
    // context current). A second call is a programming error: fatal.
    static void Initialise(TavBackBufferDesc* block);
    // Creates the resources that need a live device; once, on the first
    // activation. The programs a first frame does not draw with (the
    // post-process set, the 2D cube and blend programs, the font's) are left
    // out: see CreateLaterResources.
    static void CreateResources();
    // Builds those later programs, with the particle programs when the
    // particle drawing was started with its programs left for later (once;
    // nothing before CreateResources).
    // Meant for a loading worker, which takes the GL context through the
    // device's lock, so that neither the first frame nor the frames after it
    // wait for them on the main thread; whoever asks for one of them first
    // builds the whole set instead (and a thread asking while another
    // builds waits for it). A set `stop` (another thread may set it; looked
    // at between the sets) leaves the rest unbuilt, as before the call.
    static void CreateLaterResources(const std::atomic<bool>* stop = nullptr);
    // Releases them in the reverse order.
    static void ReleaseResources();

    // Once a frame with the frame's duration: advances the blends of the
    // post-process definitions; from the second frame on, writes what the
    // shader caches learned (so the first frame never waits for the disk).
    // Initialise also registers that write for the application's end.
    static void Update(float seconds);

    // The started flag: set by Initialise.
    static uint8_t IsStarted();
    static uint8_t AreResourcesCreated();

    // Back to the state before Initialise (tests, shutdown); the GL objects
    // the device made are deleted when its context is current here.
    static void Reset();
};
