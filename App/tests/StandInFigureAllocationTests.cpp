// The walking figure's frame, once warm, allocates nothing: the program runs
// headless through Mesa, and the figure's own drawing step is counted
// between the game's frames (the program's other systems are not).

#include "AppFolders.h"
#include "Application.h"
#include "GameBoot.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "StandInFigure.h"
#include "StandInGame.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavInput.h"
#include "TavPerf.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair below is malloc and free; GCC takes free inside a
// replaced operator delete for a mismatch with operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Libraries in the process (the GL driver's compiler) allocate with the
// nothrow forms and free with plain delete: they must come from malloc too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_counting)
        ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

void ResetGlobals()
{
    TavGraphics::Reset();
    TavPerf::Reset();
    TavDevice::Reset();
    TavInput::Deinitialise();
    TavGetAppConfig() = TavAppStartUp{};
    *TavGetStartUpFlags() = 0;
    // The overlay's figure goes before the boot takes the 3D system down.
    standin::Reset();
    GameBoot::Reset();
}

} // namespace

TEST(StandInFigureAllocationTest, AWarmFigureFrameAllocatesNothing)
{
    ResetGlobals();
    standin::InstallOverlay();
    tavtest::TempDir folder;
    platform::shell::UserDefaults::Standard().SetFolder(folder.Path());
    platform::shell::SetAppFolderRoot(folder.Path());
    {
        platform::shell::HeadlessConfig config;
        config.pixelWidth = 96;
        config.pixelHeight = 64;
        config.scale = 1.0f;
        platform::shell::HeadlessDriver driver(config);
        TavAppDelegate delegate;
        platform::shell::Application app(driver, delegate);
        app.Launch();
        for (int i = 0; i < 2000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
            driver.Step(1);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // Warm: the figure has drawn (and cast its shadow) on every frame
        // since the 3D system came up.
        driver.Step(8);
        ASSERT_TRUE(standin::FigureShown());
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < 4; ++i)
            standin::DrawFigure(1.0f / 30.0f, 96, 64);
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0);
        app.Terminate();
        EXPECT_FALSE(standin::FigureShown());
    }
    platform::shell::UserDefaults::Standard().SetFolder({});
    platform::shell::SetAppFolderRoot({});
    ResetGlobals();
}
