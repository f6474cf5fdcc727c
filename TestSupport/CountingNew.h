#pragma once

// Linking the TavCountingNew object library into a program replaces the
// global operator new (every form) with one that counts its calls, so that a
// test or benchmark can check that a warm per-frame path allocates nothing.

#include <cstdint>

namespace TavTest {

// Calls of any global operator new form since the program started, on any
// thread. Take the difference around the code being measured.
uint64_t newCalls();

} // namespace TavTest
