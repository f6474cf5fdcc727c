// The Tumbo's thought bubble in the program, headless: thoughts are off as
// shipped; the debug command switches them on and shows one at once, and the
// punch bag's picture is drawn in a bubble to the upper left of the head,
// fading in after its first second.

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Emotion/ThoughtManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameFlags.h"
#include "GameDebugCommands.h"
#include "GameTumboWiring.h"

#include "TavAppCallback.h"
#include "TavGraphicsDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace thoughtgame {

int Channel(uint32_t pixel, int c)
{
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

// Where the bubble's square lies on screen for the head now.
bool BubbleSquare(const Tumbo& tumbo, float* left, float* top, float* size)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    if (!camera)
        return false;
    const QMP::Vector3& head = tumbo.GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
    const Vector4 anchor(head.x, head.y + 0.5f, head.z, 1.0f);
    Vector4 pixels;
    if (!CameraUtilities::WorldToScreenPixels(camera, anchor, &pixels))
        return false;
    const float dx = anchor.x - camera->position.x, dy = anchor.y - camera->position.y,
                dz = anchor.z - camera->position.z;
    *size = 1.5f / std::sqrt(dx * dx + dy * dy + dz * dz) * static_cast<float>(TavGraphicsDevice::GetScreenWidth());
    *left = pixels.x - 1.7f * *size;
    *top = pixels.y - 0.9f * *size;
    return true;
}

TEST(ThoughtGameTest, TheDebugCommandShowsAThoughtAndItsPictureIsDrawnBesideTheHead)
{
    tavtest::HeadlessGame game({.pixelWidth = 640, .pixelHeight = 480, .overlay = false, .chanceSecond = tavtest::kQuickStart});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 4000));
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ThoughtManager& thoughts = tumbo->GetThoughts();
    EXPECT_FALSE(ThoughtManager::ThoughtsEnabled);
    EXPECT_FALSE(thoughts.IsShowing());

    // The T key's address: thoughts on, one with a picture shown at once.
    TavAppCallbackData url{};
    url.text = kThinkCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    EXPECT_TRUE(ThoughtManager::ThoughtsEnabled);
    EXPECT_TRUE(thoughts.IsShowing());
    EXPECT_NE(ThoughtManager::PicturePath(thoughts.GetThoughtType()), nullptr);
    EXPECT_TRUE(thoughts.HasPicture());

    // The punch bag, shown for seven seconds: invisible for the first one.
    thoughts.ShowActivity(0);
    driver.Step(2);
    GameFlags::SetWorldPaused(true);
    driver.Step(2);
    platform::gl::PixelImage early;
    ASSERT_TRUE(tavtest::ReadPicture(early));
    float left = 0.0f, top = 0.0f, size = 0.0f;
    ASSERT_TRUE(BubbleSquare(*tumbo, &left, &top, &size));
    ASSERT_GT(size, 40.0f);
    // Points of the picture: the bag's middle, and the bubble's white left
    // of it (the picture is 128 pixels a side).
    const auto at = [&](const platform::gl::PixelImage& image, float px, float py) {
        const int x = static_cast<int>(left + size * px / 128.0f);
        const int y = static_cast<int>(top + size * py / 128.0f);
        return image.PixelAt(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
    };
    const uint32_t bagBefore = at(early, 64, 60);

    GameFlags::SetWorldPaused(false);
    driver.Step(120);
    ASSERT_TRUE(thoughts.IsShowing());
    ASSERT_LT(thoughts.GetDisplayTimeLeft(), 5.9f);
    GameFlags::SetWorldPaused(true);
    driver.Step(2);
    platform::gl::PixelImage shown;
    ASSERT_TRUE(tavtest::ReadPicture(shown));
    ASSERT_TRUE(BubbleSquare(*tumbo, &left, &top, &size));
    ASSERT_GE(left, 0.0f);
    ASSERT_GE(top, 0.0f);
    // The bag's red (0xB0, 0x20, 0x20) on the bubble's near white.
    const auto isBag = [](uint32_t p) {
        return std::abs(Channel(p, 0) - 0xB0) < 40 && Channel(p, 1) < 0x48 && Channel(p, 2) < 0x48;
    };
    const uint32_t bag = at(shown, 64, 60);
    const uint32_t white = at(shown, 24, 60);
    EXPECT_TRUE(isBag(bag)) << std::hex << bag;
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(Channel(white, c), 215) << std::hex << white;
    // The right way up: the bubble's tail at the lower right, towards the
    // head, and nothing of it at the upper right.
    const uint32_t tail = at(shown, 108, 112);
    const uint32_t aboveTail = at(shown, 110, 12);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(Channel(tail, c), 215) << std::hex << tail;
    EXPECT_FALSE(Channel(aboveTail, 0) > 215 && Channel(aboveTail, 1) > 215 && Channel(aboveTail, 2) > 215)
        << std::hex << aboveTail;
    // Opaque where it is drawn: the frame keeps its alpha.
    EXPECT_EQ(Channel(aboveTail, 3), 255);
    // Not there a moment after it was asked for.
    EXPECT_FALSE(isBag(bagBefore)) << std::hex << bagBefore;
    ThoughtManager::ThoughtsEnabled = false;
}

} // namespace thoughtgame
