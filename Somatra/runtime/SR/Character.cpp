#include "SR/Character.h"

#include "SR/AttribDataBodyDef.h"
#include "SR/Body.h"
#include "SR/Module.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/RigidBody.h"

#include "KR/NetworkDef.h"
#include "QMP/Assert.h"
#include "QMP/Memory.h"

#include <cstdio>

namespace SR {

void* HookAllocated::operator new(size_t size)
{
    void* block = QMP::Memory::allocateCounted(size, 16);
    QMP_ASSERT(block, "out of memory for a behaviour runtime record of %zu bytes", size);
    return block;
}

void HookAllocated::operator delete(void* block)
{
    QMP::Memory::freeCounted(block);
}

// ---------------------------------------------------------------------------
// Behaviour

void Behaviour::activate()
{
    ++m_activeCount;
    RootModule* root = m_character ? m_character->getRootModule() : nullptr;
    if (!root || !m_definition)
        return;
    uint32_t count = 0;
    const BehaviourDef::ModuleEntry* entries = m_definition->getModuleList(count);
    for (uint32_t i = 0; entries && i < count; ++i)
    {
        root->enableAncestors(entries[i].moduleIndex);
        if (entries[i].subtree & 1u)
            root->enableModuleAndDescendants(entries[i].moduleIndex);
        else
            root->enableModule(entries[i].moduleIndex);
    }
}

void Behaviour::deactivate()
{
    if (m_activeCount <= 0)
        return;
    --m_activeCount;
    RootModule* root = m_character ? m_character->getRootModule() : nullptr;
    if (!root || !m_definition)
        return;
    uint32_t count = 0;
    const BehaviourDef::ModuleEntry* entries = m_definition->getModuleList(count);
    for (uint32_t i = 0; entries && i < count; ++i)
    {
        if (entries[i].subtree & 1u)
            root->disableModuleAndDescendants(entries[i].moduleIndex);
        else
            root->disableModule(entries[i].moduleIndex);
        root->disableAncestors(entries[i].moduleIndex);
    }
}

// ---------------------------------------------------------------------------
// Character

Character::Character() = default;

Character::~Character() = default;

void Character::init(CharacterDef* def, RootModule* rootModule)
{
    m_definition = def;
    const BehaviourDefs* defs = def ? def->getBehaviourDefs() : nullptr;
    const uint32_t count = defs ? defs->getNumBehaviourDefs() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BehaviourDef* behaviourDef = defs->getBehaviourDef(i);
        Behaviour* behaviour = behaviourDef ? behaviourDef->newInstance() : nullptr;
        if (!behaviour)
            continue;
        behaviour->setDefinition(behaviourDef);
        const int32_t id = behaviour->getBehaviourID();
        // The map keeps the first behaviour of an ID; a later one is freed
        // here rather than lost.
        if (m_behaviours.find(id))
        {
            delete behaviour;
            continue;
        }
        m_behaviours.insert(id, behaviour);
    }
    if (rootModule)
        rootModule->create(nullptr, -1);
    m_rootModule = rootModule;
}

void Character::attachBody(int32_t userValue, Body* body, KR::InstanceDebugInterface* debugInterface)
{
    m_userValue = userValue;
    m_body = body;
    m_debugInterface = debugInterface;
    m_suspended = false;
    m_steppedSinceStart = false;
    for (uint32_t slot = 0; slot < m_behaviours.capacity(); ++slot)
        if (m_behaviours.isSlotUsed(slot))
            m_behaviours.entry(slot).value->initialise(this);
    if (m_rootModule)
    {
        m_rootModule->clearBlocksRecursive();
        m_rootModule->setCharacter(this);
        m_rootModule->enableModule(0);
        m_rootModule->setDebugInterface(debugInterface);
    }
}

void Character::releaseBehaviours()
{
    for (uint32_t slot = 0; slot < m_behaviours.capacity(); ++slot)
        if (m_behaviours.isSlotUsed(slot))
        {
            Behaviour* behaviour = m_behaviours.entry(slot).value;
            behaviour->release();
            delete behaviour;
        }
    m_behaviours.clear();
}

void Character::clearPartContacts()
{
    if (m_body)
        m_body->clearPartContacts();
}

void Character::prePhysicsStep(float dt)
{
    if (m_suspended)
    {
        clearPartContacts();
        if (m_body && m_body->m_holdAgainstGravity)
        {
            const QMP::Vector3 g = m_body->getSceneGravity();
            const KR::PhysicsRig* rig = m_body->getPhysicsRig();
            for (uint32_t p = 0; rig && p < rig->getNumParts(); ++p)
            {
                platform::physics::RigidActor* actor = getPartActor(rig->getPart(int32_t(p)));
                if (!actor || !actor->isRigidBody())
                    continue;
                auto* body = static_cast<platform::physics::RigidBody*>(actor);
                const float mass = body->mass();
                body->setLinearVelocity({}, true);
                body->setAngularVelocity({}, true);
                body->addForce(platform::physics::Vec3{-g.x, -g.y, -g.z} * mass, platform::physics::ForceMode::Force,
                               true);
            }
        }
        return;
    }
    if (!m_steppedSinceStart)
    {
        if (m_rootModule)
            if (RootModule::DataAllocator* allocator = m_rootModule->getDataAllocator())
                allocator->clear(5);
        if (m_body)
            m_body->postStep(dt);
        feedbackModules(dt, false);
    }
    m_steppedSinceStart = true;
    updateModules(dt);
    if (m_body)
        m_body->prePhysicsStep(dt, m_debugInterface);
}

void Character::skipPhysicsStep()
{
    if (m_body)
        m_body->resetLimbControls();
    m_steppedSinceStart = false;
    clearPartContacts();
}

void Character::postPhysicsStep(float dt)
{
    if (m_suspended)
        return;
    if (m_body)
        m_body->postStep(dt);
    feedbackModules(dt, true);
}

void Character::updateModules(float dt)
{
    if (dt == 0.0f || !m_rootModule)
        return;
    RootModule::DataAllocator* allocator = m_rootModule->getDataAllocator();
    if (allocator)
        allocator->clear(1);
    m_rootModule->runUpdateStep(dt);
    if (allocator)
        allocator->clear(5);
}

void Character::feedbackModules(float dt, bool final)
{
    if (dt == 0.0f || !m_rootModule)
        return;
    RootModule::DataAllocator* allocator = m_rootModule->getDataAllocator();
    if (allocator)
        allocator->clear(4);
    m_rootModule->runFeedbackStep(dt);
    if (allocator)
    {
        allocator->clear(3);
        if (final)
            allocator->clear(2);
    }
}

Behaviour* Character::findBehaviour(int32_t id) const
{
    Behaviour* const* found = m_behaviours.find(id);
    return found ? *found : nullptr;
}

Behaviour* Character::getBehaviour(int32_t id) const
{
    Behaviour* behaviour = findBehaviour(id);
    if (!behaviour)
        std::printf("Unable to find behaviour ID %d\n", id);
    return behaviour;
}

void Character::isBehaviourInputUsed(int32_t id, uint32_t index, bool& outUsed) const
{
    if (m_suspended)
    {
        outUsed = false;
        return;
    }
    const Behaviour* behaviour = findBehaviour(id);
    outUsed = behaviour ? behaviour->isAnimationInputWanted(index) : true;
}

int32_t Character::getBehaviourOrderIndex(int32_t id) const
{
    const Behaviour* behaviour = findBehaviour(id);
    return behaviour ? behaviour->getUpdateOrder() : -1;
}

void Character::setBehaviourOrderIndex(int32_t id, int32_t index)
{
    if (Behaviour* behaviour = findBehaviour(id))
        behaviour->setUpdateOrder(index);
}

void Character::writeBehaviourOutputControlParams(int32_t id, OutputControlParamSlot* slots, uint32_t count)
{
    if (m_suspended)
        return;
    if (Behaviour* behaviour = findBehaviour(id))
        behaviour->writeOutputControlParams(slots, count);
}

uint32_t Character::getBehaviourEmittedMessages(int32_t id, void*)
{
    if (m_suspended)
        return 0;
    Behaviour* behaviour = findBehaviour(id);
    uint32_t messages = 0;
    if (behaviour)
        behaviour->collectEmittedMessages(messages);
    return messages;
}

void Character::startBehaviour(int32_t id)
{
    if (Behaviour* behaviour = findBehaviour(id))
        behaviour->activate();
    m_steppedSinceStart = false;
}

void Character::stopBehaviour(int32_t id)
{
    if (Behaviour* behaviour = findBehaviour(id))
        behaviour->deactivate();
}

void Character::updateBodyOutputFlags(const uint8_t* mask, const KR::PhysicsRigDef& rigDef,
                                      const KR::AnimToPhysicsMap& map)
{
    if (m_body)
        m_body->setOutputFlags(mask, rigDef, map);
}

// ---------------------------------------------------------------------------
// CharacterDef

namespace {
CharacterDef::BodyDefLookup g_bodyDefLookup = &findNetworkBodyDef;

uint32_t findAnimSet(const KR::NetworkDef* networkDef, const KR::AnimRigDef* animRig)
{
    if (!networkDef)
        return 0;
    const uint16_t count = networkDef->getNumAnimSets();
    for (uint16_t i = 0; i < count; ++i)
        if (networkDef->getRig(i) == animRig)
            return i;
    return count;
}
CharacterDef::AnimSetLookup g_animSetLookup = &findAnimSet;
} // namespace

void CharacterDef::setBodyDefLookup(BodyDefLookup lookup)
{
    g_bodyDefLookup = lookup ? lookup : &findNetworkBodyDef;
}

void CharacterDef::setAnimSetLookup(AnimSetLookup lookup)
{
    g_animSetLookup = lookup ? lookup : &findAnimSet;
}

void CharacterDef::init(const KR::NetworkDef* networkDef, const BehaviourDefs* behaviourDefs)
{
    m_networkDef = networkDef;
    m_behaviourDefs = behaviourDefs;
}

Character* CharacterDef::createInstance(const KR::AnimRigDef* animRig, KR::PhysicsRig* physicsRig,
                                        RootModule* rootModule, int32_t userValue,
                                        KR::InstanceDebugInterface* debugInterface)
{
    if (!physicsRig)
        return nullptr;
    const uint32_t animSet = g_animSetLookup(m_networkDef, animRig);
    Character* character = new Character();
    if (!character)
        return nullptr;
    character->init(this, rootModule);
    const BodyDef* bodyDef = g_bodyDefLookup(m_networkDef, animSet);
    Body* body = bodyDef ? Body::create(*bodyDef, *physicsRig, animSet) : nullptr;
    if (!body)
    {
        character->releaseBehaviours();
        delete character;
        return nullptr;
    }
    character->attachBody(userValue, body, debugInterface);
    return character;
}

void CharacterDef::destroyInstance(Character* character)
{
    if (!character)
        return;
    Body::destroy(character->getBody());
    character->releaseBehaviours();
    delete character;
}

} // namespace SR
