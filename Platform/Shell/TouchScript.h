#pragma once

// A touch script: what a player's fingers and keys do, by frame, read from a
// text file and handed to the application as a driver hands it real input.
//
// One event a line; words are separated by spaces or tabs, `#` starts a
// comment that runs to the line's end, blank lines are skipped:
//
//   FRAME FINGER X Y down|move|up   a finger touches, moves or lifts at
//                                   (X, Y) in screen points from the top left
//   FRAME key NAME                  a command key is pressed and released
//                                   (KeyCommands.h: S, B, M, P, Escape, F3...)
//
// FRAME is a whole number of display refreshes (0 to 10^9) counted from an
// origin the program chooses; the lines' frames never go down. FINGER is a
// whole number from 0 to 65535 naming one finger: it goes down before it
// moves or lifts and lifts before it goes down again. X and Y are numbers
// from 0 to 100000 (a point off the screen's right or bottom edge is
// allowed: the finger slid off it). An `up` away from the finger's last
// position moves it there first.

#include "Geometry.h"
#include "KeyCommands.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shell {

class Application;

struct TouchScriptEvent
{
    enum class Kind : uint8_t { Down, Move, Up, Key };
    uint64_t frame = 0;
    Kind kind = Kind::Down;
    uint32_t finger = 0;
    Point position;
    // Up only: the finger moves to `position` before it lifts.
    bool moveFirst = false;
    // Key only.
    const KeyBinding* key = nullptr;
    // The event's line in the script, from 1.
    uint32_t line = 0;
};

// Reads a script's text. False for a malformed line, with `outError` naming
// the line and what is wrong ("line 3: finger 1 is not down"); `outEvents`
// then holds nothing.
bool ParseTouchScript(std::string_view text, std::vector<TouchScriptEvent>& outEvents, std::string& outError);

// The largest script file read (bytes).
inline constexpr uint64_t kMaxTouchScriptBytes = 16u << 20;

// Reads a script file; false with `outError` ("FILE: ..." or "FILE line 3:
// ...") when it cannot be read or a line is malformed.
bool ReadTouchScriptFile(const std::string& path, std::vector<TouchScriptEvent>& outEvents, std::string& outError);

// Plays a parsed script into an application, frame by frame.
class TouchScriptPlayer
{
public:
    explicit TouchScriptPlayer(std::vector<TouchScriptEvent> events) : m_events(std::move(events)) {}

    // Hands the application every event of frames up to `frame` not played
    // yet, in the script's order: fingers to its touch tracker, keys pressed
    // and released.
    void Play(Application& app, uint64_t frame);
    bool Finished() const { return m_next == m_events.size(); }
    // The first event not played yet; null when finished.
    const TouchScriptEvent* Next() const { return Finished() ? nullptr : &m_events[m_next]; }

private:
    std::vector<TouchScriptEvent> m_events;
    size_t m_next = 0;
};

} // namespace platform::shell
