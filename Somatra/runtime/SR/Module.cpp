#include "SR/Module.h"

#include <cstring>
#include <ctime>

namespace SR {

void Module::create(Module*, int32_t index)
{
    m_childIndex = index;
}

void Module::clearBlocksRecursive()
{
    clearBlocks();
    const int32_t n = getNumChildren();
    for (int32_t i = 0; i < n; ++i)
        getChild(i)->clearBlocksRecursive();
}

bool Module::saveChildrenState(KR::PhysicsSerialisationBuffer& buffer)
{
    for (int32_t i = getNumChildren() - 1; i >= 0; --i)
        if (!getChild(i)->saveState(buffer))
            return false;
    return true;
}

bool Module::loadChildrenState(KR::PhysicsSerialisationBuffer& buffer)
{
    for (int32_t i = getNumChildren() - 1; i >= 0; --i)
        if (!getChild(i)->loadState(buffer))
            return false;
    return true;
}

namespace {
void copyBounded(char* to, const char* from, uint32_t width)
{
    if (width == 0)
        return;
    std::strncpy(to, from ? from : "", width);
    to[width - 1] = '\0';
}
} // namespace

void Module::collectModuleNames(char* names, char* ownerNames, uint32_t width, uint32_t& counter, uint32_t capacity)
{
    const char* className = getClassName();
    const char* name = className ? className : "";
    for (uint32_t i = 0; i < counter; ++i)
        if (std::strncmp(names + size_t(i) * width, name, width ? width - 1 : 0) == 0)
            return;
    if (counter >= capacity)
        return;
    copyBounded(names + size_t(counter) * width, name, width);
    const Module* owner = getOwner();
    copyBounded(ownerNames + size_t(counter) * width, owner ? owner->getClassName() : "", width);
    ++counter;
    const int32_t n = getNumChildren();
    for (int32_t i = 0; i < n; ++i)
        getChild(i)->collectModuleNames(names, ownerNames, width, counter, capacity);
}

Module* Module::getRootModule()
{
    Module* module = this;
    while (Module* owner = module->getOwner())
        module = owner;
    return module;
}

RootModule::RootModule()
    : m_seed(static_cast<uint32_t>(std::time(nullptr)))
{
}

RootModule::~RootModule() = default;

void RootModule::setCharacter(Character* character)
{
    m_character = character;
    bindLimbs();
}

RootModule* RootModule::setDebugInterface(KR::InstanceDebugInterface* debugInterface)
{
    m_debugInterface = debugInterface;
    return this;
}

void RootModule::setModuleTable(Module** modules, EnableRecord* enables, uint32_t count)
{
    m_modules = modules;
    m_enables = enables;
    m_numModules = count;
}

Module* RootModule::getModule(int32_t index) const
{
    return validIndex(index) ? m_modules[index] : nullptr;
}

const RootModule::EnableRecord* RootModule::getEnableRecord(int32_t index) const
{
    return validIndex(index) ? &m_enables[index] : nullptr;
}

bool RootModule::isEnabled(int32_t index) const
{
    return validIndex(index) && m_enables[index].count != 0 && m_enables[index].allowed;
}

void RootModule::enableModule(int32_t index)
{
    if (!validIndex(index))
        return;
    if (m_enables[index].count == 0)
    {
        m_modules[index]->clearBlocks();
        m_modules[index]->setStartValues();
    }
    ++m_enables[index].count;
}

void RootModule::enableAncestors(int32_t index)
{
    if (!validIndex(index))
        return;
    Module* owner = m_modules[index]->getOwner();
    if (!owner)
        return;
    enableAncestors(owner->getNetworkIndex());
    enableModule(owner->getNetworkIndex());
}

void RootModule::enableModuleAndDescendants(int32_t index)
{
    if (!validIndex(index))
        return;
    enableModule(index);
    Module* module = m_modules[index];
    const int32_t n = module->getNumChildren();
    for (int32_t i = 0; i < n; ++i)
        enableModuleAndDescendants(module->getChild(i)->getNetworkIndex());
}

void RootModule::disableModule(int32_t index)
{
    if (validIndex(index))
        --m_enables[index].count;
}

void RootModule::disableAncestors(int32_t index)
{
    if (!validIndex(index))
        return;
    for (Module* owner = m_modules[index]->getOwner(); owner; owner = owner->getOwner())
        disableModule(owner->getNetworkIndex());
}

void RootModule::disableModuleAndDescendants(int32_t index)
{
    if (!validIndex(index))
        return;
    Module* module = m_modules[index];
    const int32_t n = module->getNumChildren();
    for (int32_t i = 0; i < n; ++i)
        disableModuleAndDescendants(module->getChild(i)->getNetworkIndex());
    disableModule(index);
}

} // namespace SR
