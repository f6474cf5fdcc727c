#pragma once

// QMBehaviourLibrary: the biped network's entry point for the behaviour
// runtime. It holds the definitions of the 25 behaviours (entry i for
// behaviour ID i + 1) and creates and destroys networks. Everything it makes
// comes from the platform allocator and is counted there, so that after
// destroyNetwork of every network and term the platform's allocated-bytes
// counter is back where it started.
//
// The engine makes one library at start (init) and ends it at shutdown
// (term), on one thread; networks are made and destroyed on the thread that
// steps them.

#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cstdint>

namespace QMBipedBehaviours {

class QMBehaviourLibrary
{
public:
    static constexpr uint32_t kNumConstantWords = 78;

    QMBehaviourLibrary() = default;
    QMBehaviourLibrary(const QMBehaviourLibrary&) = delete;
    QMBehaviourLibrary& operator=(const QMBehaviourLibrary&) = delete;
    virtual ~QMBehaviourLibrary() { term(); }

    // The library's constant record; nothing reads it.
    virtual const uint32_t* getConstantRecord() const;
    // Makes the definition table. False, with nothing held, when the
    // platform allocator runs out.
    virtual bool init();
    // Null before init and after term.
    virtual const SR::BehaviourDefs* getBehaviourDefs() const { return m_defs; }
    // A new network seeded from the wall clock; null when out of memory.
    virtual MyNetwork* createNetwork();
    // Destroys and frees the network and nulls the caller's pointer; true
    // (also for a null network).
    virtual bool destroyNetwork(MyNetwork** network);
    // Destroys the definitions, 25 down to 1, then the table. Safe to repeat.
    virtual void term();

    // A network with a given seed, so that a run can be repeated.
    MyNetwork* createNetwork(uint32_t randomSeed);

    // Shared by the scene probes of every network the library makes.
    SceneProbeTurns& getSceneProbeTurns() { return m_sceneProbeTurns; }

private:
    BipedBehaviourDefs* m_defs = nullptr;
    SceneProbeTurns m_sceneProbeTurns;
};

} // namespace QMBipedBehaviours
