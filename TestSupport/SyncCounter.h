#pragma once

// The fsync calls of the test program, counted: linking this (by calling
// SyncCount) routes every fsync through a counter to the C library's own, so
// that a test can tell a write that waits for the disk from one that does not.

namespace tavtest {

// The fsync calls made so far, on every thread.
int SyncCount();

} // namespace tavtest
