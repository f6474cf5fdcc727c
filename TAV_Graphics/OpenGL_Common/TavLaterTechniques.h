#pragma once

// A module's GPU programs built after its start-up: the game's start leaves
// them to its loading worker (TavGraphics::CreateLaterResources,
// Tav3d::CreateLaterTechniques), so that the first frame does not wait for
// them, and whoever needs them first builds them instead. The build runs
// under the graphics device's lock (which hands a worker the GL context); a
// thread asking meanwhile waits for all of them.

#include "TavGraphicsDevice.h"

#include <atomic>

class TavLaterTechniques {
public:
    // The module's techniques are to be built by the next Build.
    void Defer() { m_pending.store(true, std::memory_order_release); }
    // Forgets a pending build (the module is shut down).
    void Forget()
    {
        m_pending.store(false, std::memory_order_release);
        m_building = false;
    }
    // Runs `build` once when a build is pending; a call from within the build
    // itself returns at once.
    void Build(void (*build)())
    {
        if (!m_pending.load(std::memory_order_acquire))
            return;
        TavGraphicsLock lock;
        if (m_building || !m_pending.load(std::memory_order_relaxed))
            return;
        m_building = true;
        build();
        m_building = false;
        m_pending.store(false, std::memory_order_release);
    }

private:
    std::atomic<bool> m_pending{false};
    // Under the device's lock.
    bool m_building = false;
};
