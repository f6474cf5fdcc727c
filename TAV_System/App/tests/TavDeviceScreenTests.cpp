/*
 * Checks how TavDevice turns a headless screen's pixels and scale into sizes in points for the
 * orientations a game supports. Each test builds an engine on its own screen config, sets the
 * orientations, and calls InitDeviceProperties before UpdateScreenSize.
 */
#include "TavDevice.h"

#include "DeviceFacts.h"
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

// The screen rules read the shell's screen, so these run on a launched
// engine.

namespace pd = platform::device;

namespace {

// Keeps the identifier files of InitDeviceProperties in a temporary folder.
class TavDeviceScreen : public ::testing::Test {
protected:
    void SetUp() override { pd::SetIdentifierFolder(m_temp.Path()); }
    void TearDown() override
    {
        // The folder setting is static and outlives the fixture, so it is emptied before m_temp is
        // destroyed.
        pd::SetIdentifierFolder({});
        TavDevice::Reset();
    }
    tavtest::TempDir m_temp;
};

TEST_F(TavDeviceScreen, ScaleRulesOnAScaleTwoScreen)
{
    platform::shell::HeadlessConfig config;
    config.pixelWidth = 960;
    config.pixelHeight = 640;
    config.scale = 2.0f;
    devicetest::Engine engine(config);
    TavDevice::SetSupportedOrientations(false, false, true, true);
    TavDevice::InitDeviceProperties();
    // The native size is given portrait way up, 640 wide and 960 high, even though the config is
    // 960 x 640 and only landscape is supported.
    EXPECT_EQ(TavDevice::GetNativeWidth(), 640);
    EXPECT_EQ(TavDevice::GetNativeHeight(), 960);
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 2); // only landscape supported
    // The size works out as pixels / screen scale x argument: 960 / 2 x 1 = 480 here, and 960 / 2
    // x 2 = 960 below.
    TavDevice::UpdateScreenSize(1.0f);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 480); // landscape: the long side
    EXPECT_EQ(TavDevice::GetScreenHeight(), 320);
    TavDevice::UpdateScreenSize(2.0f);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 960);
    EXPECT_EQ(TavDevice::GetScreenHeight(), 640);
    TavDevice::SetSupportedOrientations(true, false, false, false);
    TavDevice::InitDeviceProperties();
    TavDevice::UpdateScreenSize(2.0f);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 640);
    EXPECT_EQ(TavDevice::GetScreenHeight(), 960);
}

TEST_F(TavDeviceScreen, ScaleOneScreenMultiplies)
{
    platform::shell::HeadlessConfig config;
    config.pixelWidth = 320;
    config.pixelHeight = 480;
    config.scale = 1.0f;
    devicetest::Engine engine(config);
    TavDevice::SetSupportedOrientations(true, false, false, false);
    TavDevice::InitDeviceProperties();
    // At scale 1 the result is larger than the pixels: 320 x 2 = 640.
    TavDevice::UpdateScreenSize(2.0f);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 640);
    EXPECT_EQ(TavDevice::GetScreenHeight(), 960);
}

} // namespace
