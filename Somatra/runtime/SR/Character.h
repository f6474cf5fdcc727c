#pragma once

// SR::Character: the behaviour character that makes one animated character
// physical: its behaviours by behaviour ID, its body and the root module of
// its behaviour network, stepped around each physics step (module update
// pass, body step | physics | body post-step, module feedback pass).
// SR::CharacterDef pairs an animation network definition with the table of
// behaviour definitions and creates and destroys characters.
//
// Single-threaded: every operation is called from the thread that updates
// the animation networks.

#include "QMP/HashMap.h"

#include <cstdint>

namespace QMP {
struct Matrix34;
} // namespace QMP

namespace KR {
class InstanceDebugInterface;
class NetworkDef;
class PhysicsRig;
class PhysicsSerialisationBuffer;
struct AnimRigDef;
struct AnimToPhysicsMap;
struct AttribData;
struct PhysicsRigDef;
} // namespace KR

namespace SR {

class Body;
struct BodyDef;
class Character;
class CharacterDef;
class RootModule;
class BehaviourDef;

// One animation input as the behaviour tasks hand it over: which input of the
// behaviour it is, whether the node's pin has a source, and the pose, one
// world-space transform per physics-rig part.
struct AnimationInputRecord
{
    int32_t inputIndex = 0;
    bool isConnected = false;
    int32_t numTransforms = 0;
    const QMP::Matrix34* transforms = nullptr;
};

// One output control parameter of a behaviour node: where its value goes (a
// float, four floats, a one-byte bool or a 32-bit integer, by the
// parameter's type), in the node's output order.
struct OutputControlParamSlot
{
    void* value = nullptr;
};

// Records of the runtime allocated through the middleware's hooks (counted).
struct HookAllocated
{
    static void* operator new(size_t size);
    static void operator delete(void* block);
};

class Behaviour : public HookAllocated
{
public:
    virtual ~Behaviour() = default;
    virtual void setDefinition(const BehaviourDef* def) { m_definition = def; }
    virtual void initialise(Character* character)
    {
        m_character = character;
        m_activeCount = 0;
    }
    virtual void release() {}
    virtual bool isAnimationInputWanted(uint32_t index) const = 0;
    virtual void applyControlParams(const KR::AttribData* attrib) = 0;
    virtual void applyMessageParams(const KR::AttribData* attrib) = 0;
    virtual void applyAnimationInput(const AnimationInputRecord& input, Body* body) = 0;
    // Writes the first `count` outputs (never more than the behaviour has).
    virtual void writeOutputControlParams(OutputControlParamSlot* slots, uint32_t count) = 0;
    // Hands out the messages raised since the last call and forgets them.
    virtual void collectEmittedMessages(uint32_t& outMessages) = 0;
    // Counts up, then switches on the definition's modules (with their owners).
    virtual void activate();
    // Counts down and switches them off again; nothing when not active.
    virtual void deactivate();
    virtual const char* getBehaviourName() const = 0;
    virtual int32_t getBehaviourID() const = 0;
    virtual bool saveState(KR::PhysicsSerialisationBuffer& buffer) = 0;
    virtual bool loadState(KR::PhysicsSerialisationBuffer& buffer) = 0;
    virtual int32_t getUpdateOrder() const { return m_updateOrder; }
    virtual void setUpdateOrder(int32_t index) { m_updateOrder = index; }

    Character* getCharacter() const { return m_character; }
    const BehaviourDef* getDefinition() const { return m_definition; }
    int32_t getActiveCount() const { return m_activeCount; }

protected:
    Character* m_character = nullptr;
    const BehaviourDef* m_definition = nullptr;
    int32_t m_updateOrder = 0;
    int32_t m_activeCount = 0;
};

class BehaviourDef
{
public:
    struct ModuleEntry
    {
        int32_t moduleIndex; // network index in the root module's table
        uint8_t subtree;     // bit 0: the module's whole subtree
    };

    virtual ~BehaviourDef() = default;
    virtual Behaviour* newInstance() const = 0;
    virtual const ModuleEntry* getModuleList(uint32_t& outCount) const = 0;
};

class BehaviourDefs
{
public:
    virtual ~BehaviourDefs() = default;
    virtual uint32_t getNumBehaviourDefs() const = 0;
    virtual const BehaviourDef* getBehaviourDef(uint32_t i) const = 0;
};

class Character : public HookAllocated
{
public:
    using BehaviourMap = QMP::hash_map<int32_t, Behaviour*>;

    Character();
    virtual ~Character();
    // Creates one behaviour per definition (a repeated ID keeps the first
    // and frees the later instance), then creates the root module and
    // stores it.
    virtual void init(CharacterDef* def, RootModule* rootModule);
    virtual void attachBody(int32_t userValue, Body* body, KR::InstanceDebugInterface* debugInterface);
    // Terminates and frees every behaviour.
    virtual void releaseBehaviours();
    virtual void prePhysicsStep(float dt);
    virtual void skipPhysicsStep();
    virtual void postPhysicsStep(float dt);
    virtual void updateModules(float dt);
    virtual void feedbackModules(float dt, bool final);

    // Prints "Unable to find behaviour ID <id>" and answers null for an ID
    // the map lacks.
    Behaviour* getBehaviour(int32_t id) const;
    BehaviourMap& getBehaviourMap() { return m_behaviours; }
    const BehaviourMap& getBehaviourMap() const { return m_behaviours; }

    void isBehaviourInputUsed(int32_t id, uint32_t index, bool& outUsed) const;
    int32_t getBehaviourOrderIndex(int32_t id) const;
    void setBehaviourOrderIndex(int32_t id, int32_t index);
    void writeBehaviourOutputControlParams(int32_t id, OutputControlParamSlot* slots, uint32_t count);
    uint32_t getBehaviourEmittedMessages(int32_t id, void* p);
    void startBehaviour(int32_t id);
    void stopBehaviour(int32_t id);
    void updateBodyOutputFlags(const uint8_t* mask, const KR::PhysicsRigDef& rigDef, const KR::AnimToPhysicsMap& map);

    CharacterDef* getDefinition() const { return m_definition; }
    RootModule* getRootModule() const { return m_rootModule; }
    Body* getBody() const { return m_body; }
    int32_t getUserValue() const { return m_userValue; }
    KR::InstanceDebugInterface* getDebugInterface() const { return m_debugInterface; }
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    bool getSteppedSinceStart() const { return m_steppedSinceStart; }

private:
    Behaviour* findBehaviour(int32_t id) const;
    void clearPartContacts();

    CharacterDef* m_definition = nullptr;
    int32_t m_userValue = 0;
    RootModule* m_rootModule = nullptr;
    Body* m_body = nullptr;
    KR::InstanceDebugInterface* m_debugInterface = nullptr;
    BehaviourMap m_behaviours;
    bool m_suspended = false;
    bool m_steppedSinceStart = false;
};

class CharacterDef : public HookAllocated
{
public:
    // Where createInstance finds the body definition: node 0's type-91
    // attribute for the anim set. The behaviour-node layer installs the
    // network lookup; tests install their own.
    using BodyDefLookup = const BodyDef* (*)(const KR::NetworkDef* networkDef, uint32_t animSetIndex);
    // How createInstance finds the anim set of an animation rig: the first
    // index whose rig it is, or the anim-set count when none is.
    using AnimSetLookup = uint32_t (*)(const KR::NetworkDef* networkDef, const KR::AnimRigDef* animRig);
    static void setBodyDefLookup(BodyDefLookup lookup);
    static void setAnimSetLookup(AnimSetLookup lookup);

    virtual ~CharacterDef() = default;
    virtual void init(const KR::NetworkDef* networkDef, const BehaviourDefs* behaviourDefs);
    virtual void prepare() {}
    // Null (nothing kept, every byte returned) when the body cannot be built
    // over the rig: no body definition, or one the rig refuses.
    virtual Character* createInstance(const KR::AnimRigDef* animRig, KR::PhysicsRig* physicsRig,
                                      RootModule* rootModule, int32_t userValue,
                                      KR::InstanceDebugInterface* debugInterface);
    // Destroys the body and the behaviours and frees the character; the root
    // module stays with its owner. Accepts null.
    virtual void destroyInstance(Character* character);

    const BehaviourDefs* getBehaviourDefs() const { return m_behaviourDefs; }
    const KR::NetworkDef* getNetworkDef() const { return m_networkDef; }

private:
    const BehaviourDefs* m_behaviourDefs = nullptr;
    const KR::NetworkDef* m_networkDef = nullptr;
};

} // namespace SR
