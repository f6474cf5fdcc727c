/*
 * Turns a text script of timed finger and key actions into a checked list of events, then plays
 * the list into an application frame by frame. Parsing carries the last frame and the fingers that
 * are down from line to line, so a sequence that makes no sense is refused before anything is
 * played. The first error ends the parse and leaves the caller's list empty. The player keeps its
 * place in the list between calls, so each event is sent once.
 */
#include "TouchScript.h"

#include "Application.h"
#include "TouchTracker.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace platform::shell {

namespace {

// The messages in ParseLine spell these limits out as text, so a change here needs one there too.
constexpr uint64_t kMaxFrame = 1'000'000'000ull;
constexpr uint32_t kMaxFinger = 65535;
constexpr float kMaxPoints = 100000.0f;

// A word as it goes into a message: at most 24 characters, anything but
// printable ASCII as '?'.
std::string Quoted(std::string_view word)
{
    std::string out = "'";
    // Counts bytes, not characters: a two-byte UTF-8 letter comes out as two question marks.
    for (size_t i = 0; i < word.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (word.size() > 24)
        out += "...";
    return out + "'";
}

bool ReadWhole(std::string_view word, uint64_t limit, uint64_t& out)
{
    if (word.empty())
        return false;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it cannot use, so the end test is what refuses
    // "12x". A sign or a leading space fails as well, and `out` is written only on success.
    if (error != std::errc() || end != word.data() + word.size() || value > limit)
        return false;
    out = value;
    return true;
}

bool ReadPoints(std::string_view word, float& out)
{
    if (word.empty())
        return false;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads "inf" and "nan". A NaN would pass both range comparisons, since each
    // is false for it, so the finite test is needed.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value < 0.0f ||
        value > kMaxPoints)
        return false;
    out = value;
    return true;
}

// The line's words, comment and line end left out; more than `capacity`
// words count as capacity + 1.
size_t SplitWords(std::string_view line, std::string_view* words, size_t capacity)
{
    // The cut comes before the split, so a '#' ends the line even in the middle of a word.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    size_t count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Keeps the array from overflowing. With a capacity of 5, a sixth word returns 6, which
        // ParseLine refuses as neither 3 nor 5. The words are views into the script's text, which
        // has to outlive them.
        if (count == capacity)
            return capacity + 1;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// Where each finger that is down is, and the line it went down on.
struct FingerDown
{
    Point position;
    uint32_t line;
};

// Reads one line with words into `event`; an empty string, or the error.
std::string ParseLine(std::string_view* words, size_t count, uint64_t previousFrame,
                      std::map<uint32_t, FingerDown>& fingers, TouchScriptEvent& event)
{
    // event.line must be set before the call, as a finger going down records it. The finger map
    // changes only when the line is accepted.
    constexpr const char* kForm = "expected FRAME FINGER X Y down|move|up or FRAME key NAME";
    if (count != 3 && count != 5)
        return kForm;
    if (!ReadWhole(words[0], kMaxFrame, event.frame))
        return "the frame " + Quoted(words[0]) + " is not a whole number from 0 to 1000000000";
    // Equal frames are allowed, so several actions can share one refresh. Play relies on this
    // order, because it stops at the first event that is still ahead.
    if (event.frame < previousFrame)
        return "frame " + std::to_string(event.frame) + " comes before the frame of the line above (" +
               std::to_string(previousFrame) + ")";
    if (count == 3) {
        if (words[1] != "key")
            return kForm;
        event.kind = TouchScriptEvent::Kind::Key;
        event.key = FindKeyBinding(words[2]);
        // The player dereferences this pointer without a test, so an unknown name has to end here.
        if (!event.key)
            return "unknown key " + Quoted(words[2]) + " (the keys: " + KeyBindingNames() + ")";
        return {};
    }
    uint64_t finger = 0;
    if (!ReadWhole(words[1], kMaxFinger, finger))
        return "the finger " + Quoted(words[1]) + " is not a whole number from 0 to 65535";
    event.finger = static_cast<uint32_t>(finger);
    if (!ReadPoints(words[2], event.position.x))
        return "x " + Quoted(words[2]) + " is not a number of points from 0 to 100000";
    if (!ReadPoints(words[3], event.position.y))
        return "y " + Quoted(words[3]) + " is not a number of points from 0 to 100000";
    const std::string_view action = words[4];
    const auto down = fingers.find(event.finger);
    const std::string name = "finger " + std::to_string(event.finger);
    if (action == "down") {
        if (down != fingers.end())
            return name + " is already down (since line " + std::to_string(down->second.line) + ")";
        event.kind = TouchScriptEvent::Kind::Down;
        fingers[event.finger] = FingerDown{event.position, event.line};
        return {};
    }
    if (action != "move" && action != "up")
        return "the action " + Quoted(action) + " is not down, move or up";
    if (down == fingers.end())
        return name + " is not down";
    if (action == "move") {
        event.kind = TouchScriptEvent::Kind::Move;
        down->second.position = event.position;
        return {};
    }
    event.kind = TouchScriptEvent::Kind::Up;
    // Ended takes no position, so a lift away from the finger's last place needs a move before it.
    // After "0 1 10 20 down", the line "5 1 30 20 up" sets moveFirst, while "5 1 10 20 up" does
    // not.
    event.moveFirst = down->second.position.x != event.position.x || down->second.position.y != event.position.y;
    // Once erased, the same finger number may go down again later in the script.
    fingers.erase(down);
    return {};
}

} // namespace

bool ParseTouchScript(std::string_view text, std::vector<TouchScriptEvent>& outEvents, std::string& outError)
{
    outEvents.clear();
    // Events gather in a local list and are handed over only when the whole text has passed. A
    // finger still down at the end is not an error.
    std::vector<TouchScriptEvent> events;
    std::map<uint32_t, FingerDown> fingers;
    uint64_t previousFrame = 0;
    uint32_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // For a last line without a line end this goes past the text's size, which ends the loop.
        start = end + 1;
        // Blank and comment lines count too, so the number in a message matches the line in the
        // file.
        ++lineNumber;
        std::string_view words[5];
        const size_t count = SplitWords(line, words, 5);
        if (count == 0)
            continue;
        TouchScriptEvent event;
        event.line = lineNumber;
        const std::string error = ParseLine(words, count, previousFrame, fingers, event);
        if (!error.empty()) {
            outError = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
        previousFrame = event.frame;
        events.push_back(event);
    }
    outEvents = std::move(events);
    return true;
}

bool ReadTouchScriptFile(const std::string& path, std::vector<TouchScriptEvent>& outEvents, std::string& outError)
{
    outEvents.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        outError = path + ": cannot be read";
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, short block makes read fail but still leaves its bytes in gcount. A file of 70000
    // bytes comes as 65536 and then 4464, and the next read gets 0 and ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // Tested after every block, so an oversized file is given up early instead of being read
        // whole into memory.
        if (text.size() > kMaxTouchScriptBytes) {
            outError = path + ": larger than " + std::to_string(kMaxTouchScriptBytes) + " bytes";
            return false;
        }
    }
    // Reaching the end of the file sets other flags; bad() is left for a real read error, which
    // would otherwise pass as a shorter script.
    if (file.bad()) {
        outError = path + ": cannot be read";
        return false;
    }
    std::string error;
    if (!ParseTouchScript(text, outEvents, error)) {
        outError = path + " " + error;
        return false;
    }
    return true;
}

void TouchScriptPlayer::Play(Application& app, uint64_t frame)
{
    // Events of frames that were passed over are caught up here in script order: a call with 5
    // after one with 2 plays those of 3, 4 and 5.
    for (; m_next < m_events.size() && m_events[m_next].frame <= frame; ++m_next) {
        const TouchScriptEvent& event = m_events[m_next];
        switch (event.kind) {
        case TouchScriptEvent::Kind::Down: app.Touches().Began(event.finger, event.position); break;
        case TouchScriptEvent::Kind::Move: app.Touches().Moved(event.finger, event.position); break;
        case TouchScriptEvent::Kind::Up:
            if (event.moveFirst)
                app.Touches().Moved(event.finger, event.position);
            app.Touches().Ended(event.finger);
            break;
        case TouchScriptEvent::Kind::Key:
            // Press and release come in the same call, so a scripted key is not held from one
            // frame to the next.
            PressKey(app, *event.key);
            ReleaseKey(app, *event.key);
            break;
        }
    }
}

} // namespace platform::shell
