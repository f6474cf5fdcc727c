#pragma once

// The main queue: closures that run on the main thread on a later turn of
// the run loop, in the order they were queued. The running application runs
// the queue once per display refresh, after the display links (so after the
// frame callback). A closure queued while the queue runs waits for the next
// run, so a closure that queues itself runs once per frame, never in a loop.
//
// Main thread only; the queue has no lock.

#include <cstddef>
#include <functional>

namespace platform::shell {

class MainQueue
{
public:
    // Appends a closure (an empty one is ignored).
    static void Async(std::function<void()> step);
    // Runs the closures queued before this call, oldest first; answers how
    // many ran.
    static size_t RunPending();
    // Closures waiting.
    static size_t Pending();
    // Drops every waiting closure without running it (tests, shut-down).
    static void Clear();
};

} // namespace platform::shell
