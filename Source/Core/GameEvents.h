#pragma once

// The game's notification bus. A broadcast calls the listener table in its
// order, synchronously, before it returns; each listener decides by the event
// id what to do. The table is the game's one list of listeners, installed once
// at start-up by the game's boot (GameListeners.h): the bus itself knows no
// system, so a system that lands adds a row there. There is no queue or
// filtering beyond what a row says.
//
// Values belong to the sender (normally on its stack) and are valid only
// during the broadcast; a listener copies what it keeps. Listeners read the
// payload as the kind the event id defines.
//
// Ids 116, 118, 119 and 120 are also broadcast from the state worker threads
// while the main thread only draws the loading screen; listeners must not
// assume the main thread for them. A listener may broadcast: the nested
// event reaches every listener before the outer broadcast goes on.

#include "TavString.h"

#include <cstdint>
#include <span>

// One event value; its class gives its kind.
class GameEventValue {
public:
    virtual ~GameEventValue() = default;
};

class GameEventInt : public GameEventValue {
public:
    explicit GameEventInt(int32_t v) : value(v) {}
    int32_t value;
};

class GameEventFloat : public GameEventValue {
public:
    explicit GameEventFloat(float v) : value(v) {}
    float value;
};

class GameEventBool : public GameEventValue {
public:
    explicit GameEventBool(bool v) : value(v) {}
    bool value;
};

class GameEventString : public GameEventValue {
public:
    explicit GameEventString(const char* text) : value(text ? text : "") {}
    explicit GameEventString(const TavStringT& text) : value(text) {}
    TavStringT value;
};

// A position in the world (w 0).
class GameEventVector : public GameEventValue {
public:
    GameEventVector(float x, float y, float z) : value{x, y, z, 0.0f} {}
    float value[4];
};

// A game object (character, dynamic object, contact record) or null; not
// owned.
class GameEventPointer : public GameEventValue {
public:
    explicit GameEventPointer(void* v) : value(v) {}
    void* value;
};

namespace GameEvents {

// The physics-contact event: it reaches only the three contact listeners.
inline constexpr int32_t kPhysicsContact = 111;

// One row of the listener table.
struct Listener {
    void (*onGameEvent)(int32_t id, GameEventValue* const* values, int32_t count) = nullptr;
    // Null: always there; else the row is skipped while it answers false.
    bool (*exists)() = nullptr;
    // Whether the row hears the physics-contact event (sent for every contact
    // of every physics step, so only the few that need it).
    bool hearsContacts = false;
};

// Installs the table (kept by reference: static storage). Empty: nobody
// listens. Main thread, before any broadcast.
void SetListeners(std::span<const Listener> table);

// The first call of every broadcast; it has no effect (a place to trace).
void TraceEvent(int32_t id);

// Calls the listeners with the values (count 0: values is null and is not
// read).
void Broadcast(int32_t id, GameEventValue* const* values, int32_t count);
void Broadcast1(int32_t id, GameEventValue* value0);
void Broadcast2(int32_t id, GameEventValue* value0, GameEventValue* value1);
void Broadcast3(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2);
void Broadcast4(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2,
                GameEventValue* value3);

} // namespace GameEvents
