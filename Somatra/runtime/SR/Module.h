#pragma once

// SR::Module and SR::RootModule: the base of every module of a behaviour
// network, and the network's top, which owns the flat module table and one
// enable count per module.
//
// A module is updated only while its enable count is not 0 (and its allowed
// flag is set). Starting a behaviour counts once on each module it needs and
// once on each of their ancestors, so an owner stays enabled while any
// descendant is needed; a module is cleared and entered only on its step
// from 0 to 1.

#include <cstdint>

namespace KR {
class InstanceDebugInterface;
class PhysicsSerialisationBuffer;
} // namespace KR

namespace SR {

class Character;
class RootModule;

class Module
{
public:
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    virtual ~Module() = default;
    virtual void clearBlocks() = 0;
    // The base stores `index` as the child index.
    virtual void create(Module* owner, int32_t index);
    virtual void setStartValues() = 0;
    virtual int32_t getNumChildren() const = 0;
    virtual Module* getChild(int32_t i) const = 0;
    virtual const char* getChildLabel(int32_t i) const = 0;
    // Appends the module's data (then its children's) to the buffer; false
    // on the first block that does not fit.
    virtual bool saveState(KR::PhysicsSerialisationBuffer& buffer) = 0;
    // Reads the same back; false on the first block that cannot be read.
    virtual bool loadState(KR::PhysicsSerialisationBuffer& buffer) = 0;
    virtual Module* getOwner() const { return nullptr; }
    virtual const char* getClassName() const { return nullptr; }

    // This module, then its children in order, depth first.
    void clearBlocksRecursive();
    // The children's saveState, last child first. Stops at and answers false
    // for the first child that fails, so no later block lands after a
    // missing one.
    bool saveChildrenState(KR::PhysicsSerialisationBuffer& buffer);
    // The children's loadState in the same order; stops at the first
    // failure and answers false.
    bool loadChildrenState(KR::PhysicsSerialisationBuffer& buffer);
    // Lists each distinct class name once, depth first, beside its owner's
    // class name ("" for no owner), in entries of `width` characters; a class
    // already listed is not visited again. `capacity` entries are available:
    // names beyond them are dropped (and their subtrees not visited).
    void collectModuleNames(char* names, char* ownerNames, uint32_t width, uint32_t& counter, uint32_t capacity);
    // Follows the owners to the top.
    Module* getRootModule();

    void* getWiring() const { return m_wiring; }
    int32_t getChildIndex() const { return m_childIndex; }
    int32_t getNetworkIndex() const { return m_networkIndex; }
    void setNetworkIndex(int32_t index) { m_networkIndex = index; }

protected:
    // The module's wiring object (its junctions); null when it receives none.
    void* m_wiring = nullptr;
    int32_t m_childIndex = -1;
    int32_t m_networkIndex = -1;
};

class RootModule : public Module
{
public:
    struct EnableRecord
    {
        int32_t count = 0;
        uint8_t allowed = 1;
    };

    // Seeds the network from the C library's clock.
    RootModule();
    ~RootModule() override;

    virtual void runUpdateStep(float dt) = 0;
    virtual void runFeedbackStep(float dt) = 0;
    virtual void bindLimbs() = 0;
    // The allocator of the network's module data blocks. Its region clear
    // (kinds 0 to 5) is what the character uses between passes.
    class DataAllocator
    {
    public:
        virtual ~DataAllocator() = default;
        virtual void clear(uint32_t kind) = 0;
    };
    virtual DataAllocator* getDataAllocator() = 0;
    virtual void runUpdatePass(float dt) = 0;
    virtual void runFeedbackPass(float dt) = 0;

    // Stores the character, then calls bindLimbs.
    void setCharacter(Character* character);
    Character* getCharacter() const { return m_character; }
    RootModule* setDebugInterface(KR::InstanceDebugInterface* debugInterface);
    KR::InstanceDebugInterface* getDebugInterface() const { return m_debugInterface; }

    // Indices are network indices; an index outside the table does nothing.
    void enableModule(int32_t index);
    void enableAncestors(int32_t index);
    void enableModuleAndDescendants(int32_t index);
    void disableModule(int32_t index);
    void disableAncestors(int32_t index);
    void disableModuleAndDescendants(int32_t index);

    uint32_t getNumModules() const { return m_numModules; }
    Module* getModule(int32_t index) const;
    const EnableRecord* getEnableRecord(int32_t index) const;
    bool isEnabled(int32_t index) const;
    uint32_t getSeed() const { return m_seed; }
    void setSeed(uint32_t seed) { m_seed = seed; }

protected:
    // Filled by the network's constructor: `count` modules (the root at 0)
    // and their enable records {0, 1}.
    void setModuleTable(Module** modules, EnableRecord* enables, uint32_t count);

private:
    bool validIndex(int32_t index) const { return index >= 0 && uint32_t(index) < m_numModules; }

    KR::InstanceDebugInterface* m_debugInterface = nullptr;
    Character* m_character = nullptr;
    Module** m_modules = nullptr;
    uint32_t m_numModules = 0;
    uint32_t m_seed = 0;
    EnableRecord* m_enables = nullptr;
};

} // namespace SR
