/*
 * Owns the behaviour definitions and makes and destroys networks in counted platform memory. Both
 * ways of creating a network go through one helper that allocates and constructs, and then pass
 * the network the address of this library's own probe turns, which all its networks share.
 */
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "QMP/Memory.h"

#include <new>

namespace QMBipedBehaviours {

namespace {
constexpr uint32_t kConstantRecord[QMBehaviourLibrary::kNumConstantWords] = {};

template <class... Args>
MyNetwork* makeNetwork(Args... args)
{
    // The block is aligned to at least 16 bytes, even when the class itself asks for less.
    void* memory = QMP::Memory::allocateCounted(sizeof(MyNetwork), alignof(MyNetwork) > 16 ? alignof(MyNetwork) : 16);
    return memory ? new (memory) MyNetwork(args...) : nullptr;
}
} // namespace

const uint32_t* QMBehaviourLibrary::getConstantRecord() const
{
    return kConstantRecord;
}

bool QMBehaviourLibrary::init()
{
    // A repeated call keeps the table already made.
    if (m_defs)
        return true;
    m_defs = new BipedBehaviourDefs();
    // An incomplete table is dropped at once, so a caller sees either the full set of definitions
    // or null.
    if (m_defs && !m_defs->isComplete())
        term();
    return m_defs != nullptr;
}

MyNetwork* QMBehaviourLibrary::createNetwork()
{
    MyNetwork* network = makeNetwork();
    if (network)
        network->setSceneProbeTurns(&m_sceneProbeTurns);
    return network;
}

MyNetwork* QMBehaviourLibrary::createNetwork(uint32_t randomSeed)
{
    MyNetwork* network = makeNetwork(randomSeed);
    if (network)
        network->setSceneProbeTurns(&m_sceneProbeTurns);
    return network;
}

bool QMBehaviourLibrary::destroyNetwork(MyNetwork** network)
{
    // The object was built by placement new, so its destructor is run by hand before the memory is
    // returned.
    if (network && *network)
    {
        (*network)->~MyNetwork();
        QMP::Memory::freeCounted(*network);
        *network = nullptr;
    }
    return true;
}

void QMBehaviourLibrary::term()
{
    delete m_defs;
    m_defs = nullptr;
}

} // namespace QMBipedBehaviours
