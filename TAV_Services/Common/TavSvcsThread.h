#pragma once

// The services worker thread: one background thread on which the services
// run their slow work (parsing replies, writing cache files) as tasks.
//
// A task is a callback, its user data and the address of the caller's status
// word. AddTask stores 2 ("pending") in the word; when the task has run, the
// worker stores the callback's result there, so a callback never returns 2.
// Callers read the word once a frame with ReadStatus and treat every value
// but 2 as final.
//
// Tasks run one at a time in the order they were added, each after a short
// pause. Adding a task does not wake the worker: Update does, once a frame,
// so a task added while the worker is idle waits for the next Update.
// Cancelling is cooperative: a cancelled task still runs, sees its flag
// through IsTaskCancelled and returns early. The pool holds 32 task slots;
// freed slots go to the end of the free list, so successive tasks get the ids
// 0, 1, ... 31 and then 0 again. With every slot pending AddTask answers -1
// and stores 1 (failed) in the status word.
//
// Initialise, Shutdown, Update, AddTask and CancelTask run on the main thread;
// IsTaskCancelled also on the worker (from a callback).

#include <cstdint>

using TavSvcsThreadTaskFn = int32_t (*)(void* userData);

struct TavSvcsThreadSettings {
    // Pause before each task, in microseconds; it keeps the worker to a few
    // tasks a second so it never competes with the frame loop.
    uint32_t taskPauseMicroseconds = 100000;
};

namespace TavSvcsThread {

constexpr int32_t kTaskCount = 32;
constexpr int32_t kStatusPending = 2;
// Stored in the status word of a task the full pool refused.
constexpr int32_t kStatusRefused = 1;

// Creates the 32 slots (all free, ids 0 to 31 in order), the lock, the wake
// event and the worker thread "TavSvcsThread", and starts it. Answers 1.
// Calling it twice without Shutdown is a programming error (fatal).
int32_t Initialise(const TavSvcsThreadSettings& settings = {});
// Sets the quit flag and wakes the worker, which runs every task still
// pending (each after its pause) before it ends; then joins it and frees the
// slots. Does nothing when not initialised.
void Shutdown();
// Wakes the worker when tasks are pending; once a frame.
void Update();
// Queues a task and answers its id (0 to 31), or -1 with the word set to 1
// when all 32 slots are pending. `callback` and `statusWord` are required.
int32_t AddTask(TavSvcsThreadTaskFn callback, void* userData, int32_t* statusWord);
// Sets the cancelled flag of the pending or running task with this id (none:
// nothing) and wakes the worker either way.
void CancelTask(int32_t id);
// The cancelled flag of a pending or running task; false for any other id.
bool IsTaskCancelled(int32_t id);
// An atomic load of a status word that the worker may write.
int32_t ReadStatus(const int32_t* statusWord);
bool IsInitialised();

} // namespace TavSvcsThread
