/*
 * Checks that a click releases the kept alert and takes it off the screen only when the clicked
 * alert is the kept one.
 */
#include "TavAssertScreen.h"

#include <gtest/gtest.h>

namespace shell = platform::shell;

namespace {

class AlertViewDelegateTest : public ::testing::Test {
protected:
    // The kept alert is static and the second test leaves one behind, so it is dropped here.
    void TearDown() override { AlertViewDelegate::KeepAlert(nullptr); }
};

TEST_F(AlertViewDelegateTest, AClickReleasesAndForgetsTheKeptAlert)
{
    auto alert = std::make_unique<shell::TextScreen>();
    // Taken before the move below empties the unique_ptr; the later comparisons need the address.
    shell::TextScreen* kept = alert.get();
    shell::PresentTextScreen(kept);
    AlertViewDelegate::KeepAlert(std::move(alert));
    EXPECT_EQ(AlertViewDelegate::KeptAlert(), kept);

    AlertViewDelegate delegate;
    delegate.AlertViewClickedButtonAtIndex(kept, 0);
    EXPECT_EQ(AlertViewDelegate::KeptAlert(), nullptr);
    EXPECT_EQ(shell::PresentedTextScreen(), nullptr);
    // Nothing more to forget.
    delegate.AlertViewClickedButtonAtIndex(kept, 1);
    EXPECT_EQ(AlertViewDelegate::KeptAlert(), nullptr);
}

TEST_F(AlertViewDelegateTest, AClickOnAnotherAlertLeavesTheKeptOne)
{
    AlertViewDelegate::KeepAlert(std::make_unique<shell::TextScreen>());
    // Neither a different screen nor null matches the kept alert.
    shell::TextScreen other;
    AlertViewDelegate delegate;
    delegate.AlertViewClickedButtonAtIndex(&other, 0);
    delegate.AlertViewClickedButtonAtIndex(nullptr, 0);
    EXPECT_NE(AlertViewDelegate::KeptAlert(), nullptr);
}

} // namespace
