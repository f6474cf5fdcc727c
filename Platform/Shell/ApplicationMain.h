#pragma once

// The program's entry into the shell: picks a driver, creates the
// application and its delegate, launches it and runs it until it ends.
//
// Options the shell reads (others are left for the program):
//   --headless         run without a window (the default when neither
//                      DISPLAY nor WAYLAND_DISPLAY is set)
//   --windowed         open a window even so
//   --frames N         end after N display refreshes, 60 a second (headless
//                      default 60; windowed default: until the window closes)
//   --size WxH         the screen in pixels as shown (default 1136x640)
//   --scale S          pixels per point (default 2)
//   --data-dir DIR     keep the data and cache folders under DIR
//   --seed N           a repeatable run (the program reads N): in a window too
//                      the shell's clock follows the refreshes, as headless

#include "ApplicationDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::shell {

struct ShellOptions
{
    bool headless = false;
    bool windowed = false;
    bool framesGiven = false;
    // --seed was given: the run's clocks follow the refreshes in a window too.
    bool repeatable = false;
    uint64_t frames = 0;
    int pixelWidth = 1136;
    int pixelHeight = 640;
    float scale = 2.0f;
    std::string dataDir;
    std::string bundleDir;
};

// Reads the shell's options; returns false with `outError` set for a bad or
// missing value. Arguments it does not know are skipped.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& outOptions, std::string& outError);

using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

// Returns the exit status of the run (2 for bad options).
int ApplicationMain(int argc, const char* const* argv, const DelegateFactory& makeDelegate);

} // namespace platform::shell
