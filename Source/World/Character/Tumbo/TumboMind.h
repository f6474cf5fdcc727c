#pragma once

// TumboMind: what the player character asks of the AI director that decides
// what it does. The character cannot name the director (it lives a level
// above); the program installs a factory that makes one for each character
// it creates (Tumbo::SetMindFactory). Without a factory the character has
// no mind: nothing runs a routine and the current kind is -1.

#include <cstdint>

class Tumbo;

class TumboMind {
public:
    virtual ~TumboMind() = default;
    // Once per frame with dt > 0, from the character's update.
    virtual void Update(float dt) = 0;
    // The character's reset.
    virtual void Reset() = 0;
    // The running routine's kind; -1 when none runs.
    virtual int32_t GetCurrentRoutineKind() const = 0;
    // Asks the running routine to stop (once per activation); nothing when
    // none runs.
    virtual void RequestStopCurrentRoutine() = 0;
    // Once per frame from the character's support update, after it has
    // found what it stands on (the trampoline's collision follows it).
    virtual void UpdateSupport() {}
};

// Makes and releases the character's mind. The program's holds what the
// minds it makes are handed (the routines' services); a character keeps the
// factory that made its mind to release it, so the factory outlives the
// characters it made.
class TumboMindFactory {
public:
    virtual ~TumboMindFactory() = default;
    // The character's new mind (the caller releases it with Destroy); null
    // for none.
    virtual TumboMind* Create(Tumbo& character) = 0;
    // Releases a mind this factory made; accepts null.
    virtual void Destroy(TumboMind* mind) = 0;
};
