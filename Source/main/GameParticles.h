#pragma once

// The game's use of the engine's particle effects (TavParticleEffect): started
// by the boot with a budget of 2048 sprites a frame and no shared parameter
// block, shut down with the game. In the main game the render update
// advances them and the world pass draws them with the world's camera
// (GameRenderParticle); the scenes, which have no world pass, draw them here.
//
// The particles draw through the graphics device. Without a started device
// (the boot's own tests run without one) nothing starts and the frame calls
// do nothing.
//
// Here they are drawn with a fixed courtyard camera (SetCamera replaces it).
//
// The root holds one from the boot to its shutdown (GameSystemOrder).
//
// Main thread only.

#include <cstdint>

class GameParticles {
public:
    static constexpr int32_t kBudget = 2048;

    // The default camera: eye, target, vertical field of view (radians), near
    // and far planes.
    static constexpr float kEye[3] = {0.0f, 1.6f, 5.0f};
    static constexpr float kTarget[3] = {0.0f, 0.8f, 0.0f};
    static constexpr float kFieldOfView = 1.0471976f; // 60 degrees
    static constexpr float kNear = 0.1f;
    static constexpr float kFar = 100.0f;

    void Initialise();
    // The frame's render step (0 while the world is paused).
    void Update(float dt);
    // Draws every particle instance into the screen.
    void Render();
    // Destroys every effect and instance and the drawing resources.
    void Shutdown();
    bool IsStarted() const { return m_started; }

    // View and projection are column-major (GL order).
    void SetCamera(const float view[16], const float projection[16], float fieldOfView);
    // The default camera's matrices for a screen's aspect ratio (width / height).
    static void DefaultCamera(float aspect, float outView[16], float outProjection[16]);

private:
    // Started at the boot, and the camera each frame draws its particles with.
    bool m_started = false;
    bool m_cameraSet = false;
    float m_view[16] = {};
    float m_projection[16] = {};
    float m_fieldOfView = kFieldOfView;
};
