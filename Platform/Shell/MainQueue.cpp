#include "MainQueue.h"

#include <deque>
#include <utility>

namespace platform::shell {

namespace {
std::deque<std::function<void()>>& Steps()
{
    static std::deque<std::function<void()>> steps;
    return steps;
}
} // namespace

void MainQueue::Async(std::function<void()> step)
{
    if (step)
        Steps().push_back(std::move(step));
}

size_t MainQueue::RunPending()
{
    // Only what was queued before this run: a step may queue further steps.
    size_t count = Steps().size();
    size_t ran = 0;
    while (ran < count && !Steps().empty()) {
        std::function<void()> step = std::move(Steps().front());
        Steps().pop_front();
        ++ran;
        step();
    }
    return ran;
}

size_t MainQueue::Pending()
{
    return Steps().size();
}

void MainQueue::Clear()
{
    Steps().clear();
}

} // namespace platform::shell
