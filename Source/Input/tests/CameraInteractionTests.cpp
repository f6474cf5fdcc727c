/*
 * Checks when a held finger turns into a camera interaction and who owns it afterwards.
 * CreateForHold is given a plain touch record and returns either null or a new interaction already
 * linked into the static list from GetList. The tests follow that link as the interaction is
 * deleted directly, or moved to another list and deleted by TouchManager.
 */
#include "Interactions/CameraInteraction.h"

#include "TouchManager.h"

#include <gtest/gtest.h>

namespace {

class CameraInteractionTest : public ::testing::Test {
protected:
    // TouchManager is static, so records a test leaves in it would otherwise reach the next test.
    void TearDown() override { TouchManager::Deinitialise(); }
};

void HoldMovedBy(float dx, float dy, ExtendedTouchEvent& touch)
{
    touch.touchId = 4;
    touch.gestureState = ExtendedTouchEvent::kGestureHold;
    touch.startPixelPosition = Vector4(100.0f, 100.0f, 0.0f, 0.0f);
    touch.currentPixelPosition = Vector4(100.0f + dx, 100.0f + dy, 0.0f, 0.0f);
}

// The limit is on the straight-line distance, not on each axis: (6, 8) gives 36 + 64 = 100,
// exactly 10 pixels, and is refused like (10, 0).
TEST_F(CameraInteractionTest, OnlyAHoldMovedStrictlyBeyondTenPixelsBecomesACameraInteraction)
{
    struct Case {
        float dx, dy;
        int32_t gesture;
        bool created;
    } cases[] = {
        {10.0f, 0.0f, ExtendedTouchEvent::kGestureHold, false},
        {6.0f, 8.0f, ExtendedTouchEvent::kGestureHold, false},
        {10.01f, 0.0f, ExtendedTouchEvent::kGestureHold, true},
        {0.0f, -10.01f, ExtendedTouchEvent::kGestureHold, true},
        {30.0f, 0.0f, ExtendedTouchEvent::kGestureTap, false},
        {30.0f, 0.0f, ExtendedTouchEvent::kGestureUndecided, false},
    };
    for (const Case& c : cases) {
        ExtendedTouchEvent touch;
        HoldMovedBy(c.dx, c.dy, touch);
        touch.gestureState = c.gesture;
        CameraInteraction* interaction = CameraInteraction::CreateForHold(touch);
        EXPECT_EQ(interaction != nullptr, c.created) << c.dx << "," << c.dy << " gesture " << c.gesture;
        if (interaction) {
            EXPECT_EQ(CameraInteraction::GetList().GetTail(), &interaction->cameraLink);
            // It takes the finger's current pixel position as its start.
            EXPECT_EQ(interaction->startPixelPosition.x, touch.currentPixelPosition.x);
            // This interaction was not handed to TouchManager, so the test owns it; deleting it
            // must also unlink it, as the check below shows.
            delete interaction;
        }
        EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
    }
}

TEST_F(CameraInteractionTest, DeletingAnAdoptedInteractionShrinksTheAdoptersListOnly)
{
    ExtendedTouchEvent touch;
    HoldMovedBy(20.0f, 0.0f, touch);
    auto* first = CameraInteraction::CreateForHold(touch);
    auto* second = CameraInteraction::CreateForHold(touch);
    ASSERT_EQ(CameraInteraction::GetList().GetCount(), 2u);
    TavLinkedList<CameraInteraction> adopted;
    first->MoveToList(adopted);
    EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
    EXPECT_EQ(adopted.GetCount(), 1u);
    // Installed, it is deleted when its finger lifts.
    TouchManager::AddExtendedTouchEvent(first);
    // The ended phase makes the next Update delete first, so the test must not delete it again;
    // second was not added and stays the test's to delete.
    first->SetPhase(ExtendedTouchEvent::kPhaseEnded);
    TouchManager::Update(0.0f);
    EXPECT_EQ(adopted.GetCount(), 0u);
    EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
    delete second;
    EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
}

} // namespace
