/*
 * Checks the main queue in two ways: through a display link that a headless driver steps, and by
 * hand with RunPending. The queue is reached through static calls, so steps left in it would carry
 * over from one test to the next; each test therefore clears it before use.
 */
#include "Application.h"
#include "DisplayLink.h"
#include "HeadlessDriver.h"
#include "MainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell = platform::shell;

namespace {

class MainQueueTestDelegate : public shell::ApplicationDelegate {
public:
    bool DidFinishLaunching(shell::Application&, const shell::LaunchOptions&) override { return true; }
};

} // namespace

TEST(MainQueueTest, StepsRunOncePerRefreshAfterTheFrameInQueueOrder)
{
    shell::MainQueue::Clear();
    shell::HeadlessDriver driver;
    MainQueueTestDelegate delegate;
    shell::Application app(driver, delegate);
    std::vector<std::string> order;
    shell::DisplayLink link([&](shell::DisplayLink&) {
        order.push_back("frame");
        // The size is 1 only in the first frame. By the second it is 4, so "a" and "b" are queued
        // just once.
        if (order.size() == 1) {
            shell::MainQueue::Async([&] { order.push_back("a"); });
            shell::MainQueue::Async([&] { order.push_back("b"); });
        }
    });
    link.AddToRunLoop();
    driver.Step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "a", "b", "frame"}));
    link.Invalidate();
}

TEST(MainQueueTest, AStepQueuedWhileTheQueueRunsWaitsForTheNextRun)
{
    shell::MainQueue::Clear();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        shell::MainQueue::Async(again);
    };
    shell::MainQueue::Async(again);
    // The step queues itself again as it runs, so a run that went on until the queue was empty
    // would never end.
    EXPECT_EQ(shell::MainQueue::RunPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shell::MainQueue::Pending(), 1u);
    EXPECT_EQ(shell::MainQueue::RunPending(), 1u);
    EXPECT_EQ(runs, 2);
    // The step still queued refers to locals of this test and must not outlive them.
    shell::MainQueue::Clear();
    EXPECT_EQ(shell::MainQueue::RunPending(), 0u);
    shell::MainQueue::Async({}); // an empty closure is ignored
    EXPECT_EQ(shell::MainQueue::Pending(), 0u);
}
